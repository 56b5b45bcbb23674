#pragma once

// The converters' single way into a song: owns the memory image with the loaded driver and the
// order list and sequence sources, and offers table, command, sequence and saving operations.

#include "converter/song_values.h"
#include "runtime/editor/driver/driver_info.h"
#include "runtime/editor/driver/driver_state.h"

#include <memory>
#include <string>
#include <vector>

namespace Foundation
{
    class IPlatform;
}

namespace Emulation
{
    class CPUMemory;
}

namespace Utility
{
    class C64File;
}

namespace Editor
{
    class DataSourceTable;
    class DataSourceOrderList;
    class DataSourceSequence;
}

namespace QMR
{
    // Whether a driver table is the table of a kind (TableKind).
    bool IsTableOfKind(const Editor::DriverInfo::TableDefinition& inDefinition, int inKind);

    class Interface
    {
    public:
        // What the interface reads once from a loaded driver.
        struct DriverDetails
        {
            std::string m_DriverName;
            unsigned char m_DriverVersionMajor = 0;
            unsigned char m_DriverVersionMinor = 0;
            int m_TrackCount = 0;
            int m_SequenceCount = 0;
            int m_TableColumnCount[TableKind::Count] = {};
        };

        // How the rows of a table group into runs that end in a wrap-marker row.
        struct WrapFormat
        {
            int m_MarkerColumn = -1;                    // -1: the table has no wrap markers
            std::vector<unsigned char> m_MarkerValues;  // byte values that count as a marker
            int m_TargetColumn = -1;                    // -1: a marker row holds no target
            unsigned char m_TargetMask = 0xff;          // bits of the target cell that form the row
        };

        // One driver table looked up by kind: the source that holds the table for the whole run
        // and a copy of its definition. m_Table is null and m_Name empty when the driver has no
        // table of the kind.
        struct TableData
        {
            std::shared_ptr<Editor::DataSourceTable> m_Table;

            Editor::DriverInfo::TableDefinition::TableType m_Type = Editor::DriverInfo::TableDefinition::Generic;
            unsigned char m_ID = 0;
            unsigned char m_TextFieldSize = 0;
            std::string m_Name;
            Editor::DriverInfo::TableDefinition::DataLayout m_DataLayout = Editor::DriverInfo::TableDefinition::RowMajor;
            bool m_EnableInsertDelete = false;
            bool m_LayoutVertically = false;
            unsigned char m_InsertDeleteRuleID = 0xff;
            unsigned char m_ActionRuleID = 0xff;
            unsigned char m_ColorRuleID = 0xff;
            unsigned short m_Address = 0;
            unsigned short m_ColumnCount = 0;
            unsigned short m_RowCount = 0;
            unsigned char m_VisibleRowCount = 0;
        };

        // A snapshot of the used part of a table, row by row.
        struct Table
        {
            std::string m_Name;
            int m_ColumnCount = 0;
            int m_UsedRowCount = 0;
            std::vector<unsigned char> m_Bytes;
        };

        explicit Interface(Foundation::IPlatform* inPlatform);
        ~Interface();

        Interface(const Interface&) = delete;
        Interface& operator=(const Interface&) = delete;

        // Driver loading and details
        bool LoadFile(const std::string& inFileName);
        std::string GetDriverName() const;
        const DriverDetails& GetDriverDetails() const { return m_DriverDetails; }
        // The song's own record of the table: its source is the one every table operation reads
        // and edits. An edit made through it takes effect with PushTableToSource.
        TableData GetTableData(int inKind) const;

        // Tables
        bool IsTableSupported(int inKind, bool inEndRunIfMissing) const;
        Table GetTable(int inKind) const;
        int GetLastUnusedRow(const std::shared_ptr<Editor::DataSourceTable>& inTable) const;
        int GetCount(int inKind) const;
        WrapFormat GetWrapFormat(int inKind) const;
        bool EditTableRow(int inKind, int inRow, const std::vector<unsigned char>& inBytes);
        bool EditTableRowText(int inKind, int inRow, const std::string& inText);
        int AppendToTable(int inKind, const std::vector<unsigned char>& inRow);
        int AppendToTable(int inKind, const std::vector<std::vector<unsigned char>>& inCluster);
        // Writes the record's source into memory at once.
        void PushTableToSource(TableData inTableData);

        // Command types and names
        bool IsCommandSupported(unsigned char inCommandType, bool inWarn);
        std::string GetCommandName(unsigned char inCommandType);
        // For the extended conversion: the command types the loaded driver lists as extra join
        // the supported types.
        void AddExtraCommandTypes();

        // Sequences and order lists
        bool AppendToSequence(int inSequenceIndex, const std::vector<unsigned char>& inBytes);
        bool AppendToOrderList(int inTrack, std::vector<unsigned char> inBytes);
        // Closes the order list of a track that has received entries: a loop back to entry
        // inLoopEntry, or a plain end for -1.
        void EndOrderList(int inTrack, int inLoopEntry);

        // Writing the music data and saving the song file
        bool PushAllDataToMemory(bool inConvertWraps);
        bool SaveFile(const std::string& inFileName);

    private:
        // The end entry that loops to entry 0 marks an order list that received no entry.
        static constexpr unsigned char OrderListLoopMark = 0xff;
        static constexpr unsigned char OrderListEndMark = 0xfe;

        // Offsets before the driver's init routine of the two pointers a song file carries.
        static constexpr unsigned short AuxilaryDataPointerOffset = 5;
        static constexpr unsigned short IRQPointerOffset = 2;

        const Editor::DriverInfo::TableDefinition* FindTableDefinition(int inKind) const;
        void ParseDriverDetails();
        void CreateTableSources();
        void InitData();
        // The sequence's source, built on first use.
        Editor::DataSourceSequence& GetSequence(int inSequenceIndex);
        void LoadAuxilaryData(const Utility::C64File& inFile);
        void SetKnownDriverCommandsAndWrapFormats();

        int AppendRows(int inKind, const std::vector<unsigned char>* inRows, int inRowCount);
        void WriteChangedTables(bool inExceptWrapTables);

        bool PushOrderLists();
        bool PushSequences();
        void ConvertWrapTargets();
        std::shared_ptr<Utility::C64File> CreateSongFile() const;
        static bool IsLoadableSongFile(const Utility::C64File& inSongFile);

        Foundation::IPlatform* m_Platform;
        std::unique_ptr<Emulation::CPUMemory> m_CPUMemory;
        std::shared_ptr<Editor::DriverInfo> m_DriverInfo;
        Editor::DriverState m_DriverState;
        std::vector<std::shared_ptr<Editor::DataSourceOrderList>> m_OrderLists;
        // One per sequence slot, null until the sequence is first used.
        std::vector<std::shared_ptr<Editor::DataSourceSequence>> m_Sequences;
        std::vector<unsigned char> m_SupportedCommandTypes;
        DriverDetails m_DriverDetails;
        // Table edits stay in the sources; a changed table is written into memory once, when all
        // data is pushed or the song is saved.
        TableData m_Tables[TableKind::Count];
        bool m_TableChanged[TableKind::Count] = {};
        WrapFormat m_WrapFormats[TableKind::Count];
        int m_CommandTypeColumn = 0;
        unsigned char m_CommandTypeMask = 0xff;
        std::vector<unsigned char> m_WarnedCommandTypes;
    };
}
