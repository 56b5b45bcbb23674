/*
 * Holds what a driver image says about its code, variables, tables and song data, together with
 * the parser that reads it. Parse has to run first, and IsValid then tells whether the result can
 * be used. Getters for the descriptor, common, music data and table blocks assert that their block
 * was completed, whereas the rule, text and instrument data lists are simply empty if their block
 * was absent.
 */
#pragma once

// The self-description of a playback driver image: parsed once from its descriptor blocks, it
// says where the driver's routines, variables, tables, order lists and sequences lie.
#include "runtime/editor/auxilarydata/auxilary_data_collection.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Utility
{
    class C64File;
    class C64FileReader;
}

namespace Editor
{
    class IDriverArchitecture;

    class DriverInfo
    {
    public:
        // The word at the image's top that marks a driver description.
        static constexpr unsigned short IdentifyingWord = 0x1337;
        // The bytes in front of the init routine where a song file keeps its two pointers.
        static constexpr unsigned int PointerAreaSize = 5;

        // The values are the ID bytes of the stream, so they cannot be renumbered. Those of the
        // content blocks also pick the bit that records the block as parsed.
        enum HeaderBlockID : unsigned char
        {
            ID_Descriptor = 1,
            ID_DriverCommon = 2,
            ID_DriverTables = 3,
            ID_DriverInstrumentDescriptor = 4,
            ID_MusicData = 5,
            ID_TableColorRules = 6,
            ID_TableInsDelRules = 7,
            ID_TableActionRules = 8,
            ID_DriverInstrumentDataDescriptor = 9,
            ID_SupportedExtraCommandTypes = 10,
            ID_End = 0xFF
        };

        struct Descriptor
        {
            unsigned char m_DriverType = 0;
            unsigned short m_DriverSize = 0;
            std::string m_DriverName;
            // The code area starts here and spans m_DriverCodeSize bytes; in a valid image it
            // overlaps no other area.
            unsigned short m_DriverCodeTop = 0;
            unsigned short m_DriverCodeSize = 0;
            unsigned char m_DriverVersionMajor = 0;
            unsigned char m_DriverVersionMinor = 0;
        };

        // Addresses of the driver's routines and playback variables; per-track variables are
        // tables of one byte per track.
        struct DriverCommon
        {
            // Also fixes the place of the pointer area: with the init routine at $2000, its five
            // bytes are $1FFB to $1FFF.
            unsigned short m_InitAddress = 0;
            unsigned short m_StopAddress = 0;
            unsigned short m_UpdateAddress = 0;
            unsigned short m_SIDChannelOffsetAddress = 0;
            unsigned short m_DriverStateAddress = 0;
            unsigned short m_TickCounterAddress = 0;
            unsigned short m_OrderListIndexAddress = 0;
            unsigned short m_SequenceCursorAddress = 0;
            unsigned short m_TrackStateAddress = 0;
            unsigned short m_SequenceIndexAddress = 0;
            // The first three entries receive bytes 2, 4 and 6 of a play marker, the third only
            // when its top bit is set.
            std::array<unsigned short, 8> m_TrackVariableAddresses {};
            unsigned char m_TriggerSyncValue = 0;
            unsigned char m_NoteEventTriggerSyncValue = 0;
            unsigned short m_ReservedWord = 0;
        };

        // Pointers are split into a low and a high table, so the halves of entry 2 lie at low + 2
        // and high + 2. Order lists and sequences fill slots of equal size one after another: with
        // 256-byte slots from $3000, the third starts at $3200.
        struct MusicData
        {
            unsigned char m_TrackCount = 0;
            unsigned short m_OrderListPointersLowAddress = 0;
            unsigned short m_OrderListPointersHighAddress = 0;
            unsigned char m_SequenceCount = 0;
            unsigned short m_SequencePointersLowAddress = 0;
            unsigned short m_SequencePointersHighAddress = 0;
            // The size of one track's slot, not of all tracks together; a valid image has at least
            // 255 here, and likewise in m_SequenceSize.
            unsigned short m_OrderListSize = 0;
            unsigned short m_OrderListTrack1Address = 0;
            unsigned short m_SequenceSize = 0;
            unsigned short m_Sequence00Address = 0;
        };

        // The table takes up m_RowCount * m_ColumnCount bytes from m_Address in either layout.
        struct TableDefinition
        {
            // The values are those of the stream, where $FF cannot be a type because it ends the
            // list of tables.
            enum TableType : unsigned char
            {
                Generic = 0x00,
                Instruments = 0x80,
                Commands = 0x81
            };

            // In a table of 3 rows and 2 columns, byte 1 is row 0, column 1 when row major, but
            // row 1, column 0 when column major.
            enum DataLayout : unsigned char
            {
                RowMajor = 0,
                ColumnMajor = 1
            };

            TableType m_Type = Generic;
            unsigned char m_ID = 0;
            unsigned char m_TextFieldSize = 0;
            std::string m_Name;
            DataLayout m_DataLayout = RowMajor;
            bool m_EnableInsertDelete = false;
            bool m_LayoutVertically = false;
            unsigned char m_InsertDeleteRuleID = 0xFF;
            unsigned char m_ActionRuleID = 0xFF;
            unsigned char m_ColorRuleID = 0xFF;
            unsigned short m_Address = 0;
            unsigned short m_ColumnCount = 0;
            unsigned short m_RowCount = 0;
            unsigned char m_VisibleRowCount = 0;
        };

        // Filled byte by byte from the stream, so the size of the struct is the length of a rule
        // there; the same holds for the three records below.
        struct TableColorRule
        {
            std::array<unsigned char, 4> m_Data;
        };

        // The fields stand in stream order and are single bytes, which leaves no padding.
        // Reordering them or adding a wider one would change what each field receives.
        struct TableInsertDeleteRule
        {
            unsigned char m_TargetTableID;
            unsigned char m_TargetCellIndex;
            unsigned char m_EvaluationCellIndex;
            unsigned char m_EvaluationMask;
            unsigned char m_EvaluationValue;
        };

        struct TableActionRule
        {
            std::array<unsigned char, 7> m_Data;
        };

        // These records follow a count instead of ending at a marker, so their first byte may take
        // any value.
        struct InstrumentDataPointerDescription
        {
            std::array<unsigned char, 10> m_Data;
        };

        DriverInfo();
        ~DriverInfo();

        DriverInfo(const DriverInfo&) = delete;
        DriverInfo& operator=(const DriverInfo&) = delete;

        // Call it once per object. A failure is not returned; it shows only in IsValid staying
        // false, and some fields may be filled by then.
        void Parse(const Utility::C64File& inFile);

        bool IsValid() const { return m_IsValid; }
        // Stays 0 when the image lacks the identifying word.
        unsigned short GetTopAddress() const { return m_TopAddress; }
        bool HasParsedHeaderBlock(HeaderBlockID inID) const;

        const Descriptor& GetDescriptor() const;
        const DriverCommon& GetDriverCommon() const;
        const MusicData& GetMusicData() const;
        const std::vector<TableDefinition>& GetTableDefinitions() const;

        const std::vector<std::vector<TableColorRule>>& GetTableColorRules() const { return m_TableColorRules; }
        const std::vector<std::vector<TableInsertDeleteRule>>& GetTableInsertDeleteRules() const { return m_TableInsertDeleteRules; }
        const std::vector<std::vector<TableActionRule>>& GetTableActionRules() const { return m_TableActionRules; }
        const std::vector<InstrumentDataPointerDescription>& GetInstrumentDataPointerDescriptions() const { return m_InstrumentDataPointerDescriptions; }
        const std::vector<std::string>& GetInstrumentDescriptorTexts() const { return m_InstrumentDescriptorTexts; }
        // The command types the driver plays beyond those of its version; empty unless the
        // block that lists them was parsed completely.
        std::vector<unsigned char> GetExtraCommandTypes() const;

        IDriverArchitecture* GetDriverArchitecture() const;
        AuxilaryDataCollection& GetAuxilaryDataCollection() { return *m_AuxilaryDataCollection; }

    private:
        // How far the block loop got: to the end block, or stopped by a fault in the stream.
        enum class LoopResult
        {
            ReachedEnd,
            Failed
        };

        LoopResult ParseBlocks(const Utility::C64File& inFile, unsigned int inCursor);
        void ParseBlock(unsigned char inID, Utility::C64FileReader& inReader);

        void ParseDescriptor(Utility::C64FileReader& inReader);
        void ParseDriverCommon(Utility::C64FileReader& inReader);
        void ParseMusicData(Utility::C64FileReader& inReader);
        void ParseTableDefinitions(Utility::C64FileReader& inReader);
        void ParseInstrumentDescriptor(Utility::C64FileReader& inReader);
        void ParseInstrumentDataDescriptor(Utility::C64FileReader& inReader);
        void ParseExtraCommandTypes(Utility::C64FileReader& inReader);
        // Defined in the source file, so it can be instantiated only there.
        template<typename RULE_TYPE>
        void ParseRules(Utility::C64FileReader& inReader, std::vector<std::vector<RULE_TYPE>>& ioRuleLists);

        bool HasRequiredContent() const;
        bool HasUsableLayout(const Utility::C64File& inFile) const;

        // Set as the last step of parsing, so every early return leaves it false.
        bool m_IsValid = false;
        bool m_HasInstrumentsTable = false;
        bool m_HasCommandsTable = false;
        unsigned short m_TopAddress = 0;
        // Just past the stream's end block, once the block loop has reached it.
        unsigned int m_DescriptorStreamEnd = 0;
        // One bit per block ID, set when the block's reader stopped exactly at its end; with only
        // blocks 1 and 5 done it is 0x22.
        unsigned int m_ParsedDescriptorBlocks = 0;

        // Null until a descriptor block names driver type 0.
        std::unique_ptr<IDriverArchitecture> m_DriverArchitecture;

        Descriptor m_Descriptor;
        DriverCommon m_DriverCommon;
        MusicData m_MusicData;

        std::vector<TableDefinition> m_TableDefinitions;
        // The outer index is the place of a list in its block, the inner one the place of a rule
        // in that list.
        std::vector<std::vector<TableColorRule>> m_TableColorRules;
        std::vector<std::vector<TableInsertDeleteRule>> m_TableInsertDeleteRules;
        std::vector<std::vector<TableActionRule>> m_TableActionRules;
        std::vector<InstrumentDataPointerDescription> m_InstrumentDataPointerDescriptions;
        std::vector<std::string> m_InstrumentDescriptorTexts;
        std::vector<unsigned char> m_ExtraCommandTypes;

        // Created in the constructor, independent of parsing, so its getter can dereference it
        // even when the image was refused.
        std::unique_ptr<AuxilaryDataCollection> m_AuxilaryDataCollection;
    };
}
