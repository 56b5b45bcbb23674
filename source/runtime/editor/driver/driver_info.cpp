/*
 * Turns a driver image into a checked description of itself. Parsing tests the identifying word,
 * then walks a stream of blocks, each made of an ID, a length and its content, and gives every
 * known block to its own parser through a reader confined to that block. A set of bits records
 * which blocks were read to their end, and several getters assert on it. The image becomes valid
 * only when the needed blocks, tables and architecture are present and the memory areas it names
 * do not collide.
 */
#include "runtime/editor/driver/driver_info.h"

#include "runtime/editor/driver/driver_architecture_quenmar.h"
#include "runtime/editor/driver/memory_areas.h"
#include "utils/assertion.h"
#include "utils/c64file.h"

#include <cstring>
#include <type_traits>

namespace Editor
{
    namespace
    {
        // The modulo keeps the shift below 32 for every byte value, as a wider shift would be
        // undefined; ID 5 gives 1 << 5 = 32.
        constexpr unsigned int BlockBit(unsigned char inID)
        {
            return 1u << (inID % 32);
        }

        // The blocks no image can do without; the rules, the instrument data descriptions and the
        // extra command types may be missing.
        constexpr unsigned int RequiredBlocks = BlockBit(DriverInfo::ID_Descriptor) | BlockBit(DriverInfo::ID_DriverCommon)
            | BlockBit(DriverInfo::ID_DriverTables) | BlockBit(DriverInfo::ID_DriverInstrumentDescriptor) | BlockBit(DriverInfo::ID_MusicData);

        // Rules and instrument data descriptions are plain runs of bytes in stream order.
        template<typename RECORD_TYPE>
        RECORD_TYPE ReadRecord(unsigned char inFirstByte, Utility::C64FileReader& inReader)
        {
            // Copying raw bytes over an object is defined only for trivially copyable types, so a
            // record must not gain a string or vector member.
            static_assert(std::is_trivially_copyable<RECORD_TYPE>::value, "records are copied byte by byte");
            // The first byte arrives separately because a rule parser has to look at it to tell a
            // rule from an end marker; only the rest is still to be read.
            std::vector<unsigned char> bytes { inFirstByte };
            const std::vector<unsigned char> rest = inReader.ReadBytes(sizeof(RECORD_TYPE) - 1);
            bytes.insert(bytes.end(), rest.begin(), rest.end());

            RECORD_TYPE record;
            std::memcpy(&record, bytes.data(), sizeof(RECORD_TYPE));
            return record;
        }
    }

    DriverInfo::DriverInfo()
        : m_AuxilaryDataCollection(std::make_unique<AuxilaryDataCollection>())
    {
    }

    // Defined here because the header only forward declares the architecture, and the unique_ptr
    // needs the complete type to delete it.
    DriverInfo::~DriverInfo() = default;

    void DriverInfo::Parse(const Utility::C64File& inFile)
    {
        // One object parses one image: the block parsers append to their lists, so a second run
        // would mix two descriptions.
        QMR_ASSERT(!m_IsValid);
        QMR_ASSERT(m_ParsedDescriptorBlocks == 0);

        Utility::C64FileReader reader(inFile, inFile.GetTopAddress());
        // The end test also turns away an image too short to hold the word.
        if (reader.ReadWord() != IdentifyingWord || reader.HasPassedEnd())
            return;

        m_TopAddress = inFile.GetTopAddress();
        if (ParseBlocks(inFile, reader.GetReadAddress()) == LoopResult::Failed)
            return;

        // The layout check computes with fields of the required blocks, so it runs only after
        // those are known to be complete.
        m_IsValid = HasRequiredContent() && HasUsableLayout(inFile);
    }

    bool DriverInfo::HasRequiredContent() const
    {
        // Only the type-0 driver has an architecture, which preparing the music data needs.
        return m_HasInstrumentsTable && m_HasCommandsTable && (m_ParsedDescriptorBlocks & RequiredBlocks) == RequiredBlocks
            && m_DriverArchitecture != nullptr;
    }

    bool DriverInfo::HasUsableLayout(const Utility::C64File& inFile) const
    {
        // The areas come from outside. Each one must lie inside C64 memory at or above the top
        // address, and none may share a byte with another, or packing the music data would
        // overwrite the description, the code or a table. The pointers in front of the init
        // routine must lie inside the image, and every slot must hold the longest packed
        // sequence or order list. A saved song ends inside the sequence slots, so they must come
        // after every other area and end below $FFFF.
        constexpr unsigned long long MemorySize = 0x10000;
        constexpr unsigned int MaxPackedSize = 255;
        const MusicData& music = m_MusicData;
        const unsigned int initAddress = m_DriverCommon.m_InitAddress;
        // With the top at $1000 the init routine may start at $1005 at the earliest. This bound
        // also keeps the subtraction of the pointer area below from wrapping under zero. An init
        // address equal to the bottom address passes, because the pointers in front of it then
        // just end with the image.
        if (music.m_OrderListSize < MaxPackedSize || music.m_SequenceSize < MaxPackedSize || initAddress < m_TopAddress + PointerAreaSize
            || initAddress > inFile.GetBottomAddress())
            return false;

        MemoryAreas areas;
        areas.Add(m_TopAddress, m_DescriptorStreamEnd - m_TopAddress);
        areas.Add(initAddress - PointerAreaSize, PointerAreaSize);
        areas.Add(m_Descriptor.m_DriverCodeTop, m_Descriptor.m_DriverCodeSize);
        // The row count is widened before the multiplication because two unsigned shorts would
        // multiply as int, and 65535 * 65535 does not fit there.
        for (const TableDefinition& table : m_TableDefinitions)
            areas.Add(table.m_Address, static_cast<unsigned long long>(table.m_RowCount) * table.m_ColumnCount);
        // The low and high halves of the pointers lie in separate tables of one byte per track, so
        // each half is an area of its own.
        for (unsigned int pointers : { music.m_OrderListPointersLowAddress, music.m_OrderListPointersHighAddress })
            areas.Add(pointers, music.m_TrackCount);
        for (unsigned int pointers : { music.m_SequencePointersLowAddress, music.m_SequencePointersHighAddress })
            areas.Add(pointers, music.m_SequenceCount);
        areas.Add(music.m_OrderListTrack1Address, static_cast<unsigned long long>(music.m_TrackCount) * music.m_OrderListSize);

        // Must be taken before the sequences are added, so that it is the end of everything they
        // have to follow.
        const unsigned long long otherAreasEnd = areas.GetEnd();
        const unsigned long long sequencesSize = static_cast<unsigned long long>(music.m_SequenceCount) * music.m_SequenceSize;
        areas.Add(music.m_Sequence00Address, sequencesSize);
        // The end may be $FFFF but not $10000: 128 slots of 256 bytes take $8000 bytes, so they
        // may start at $7FFF but not at $8000. With no sequences at all, their place after the
        // other areas does not matter.
        return areas.AreApartWithin(m_TopAddress, MemorySize) && music.m_Sequence00Address + sequencesSize <= MemorySize - 1
            && (sequencesSize == 0 || music.m_Sequence00Address >= otherAreasEnd);
    }

    DriverInfo::LoopResult DriverInfo::ParseBlocks(const Utility::C64File& inFile, unsigned int inCursor)
    {
        // The stream must end with its end block inside the image, and every block must lie
        // inside it, so that no read of the parse reaches beyond the image.
        const unsigned int bottomAddress = inFile.GetBottomAddress();
        // The cursor is wider than an address, so a block that reaches past $FFFF gives a larger
        // number and fails the bound below instead of wrapping to a low address.
        for (unsigned int cursor = inCursor; cursor < bottomAddress;)
        {
            const unsigned char id = inFile.GetByte(cursor);
            if (id == ID_End)
            {
                // The end block is a lone ID byte without a length, so the stream ends one byte
                // after it.
                m_DescriptorStreamEnd = cursor + 1;
                return LoopResult::ReachedEnd;
            }
            // A completed block may not come again, as its parser could append to lists that are
            // already filled. The second test makes sure that the length byte lies inside the
            // image.
            if ((m_ParsedDescriptorBlocks & BlockBit(id)) != 0 || cursor + 1 >= bottomAddress)
                return LoopResult::Failed;

            // An ID at $1002 with length 10 has its content at $1004 and the next block at $100E.
            const unsigned int contentAddress = cursor + 2;
            const unsigned int blockEnd = contentAddress + inFile.GetByte(cursor + 1);
            if (blockEnd > bottomAddress)
                return LoopResult::Failed;

            Utility::C64FileReader blockReader(inFile, static_cast<unsigned short>(contentAddress), static_cast<unsigned short>(blockEnd));
            ParseBlock(id, blockReader);
            // A parser that stops anywhere else leaves the bit clear, yet the walk goes on. A
            // required block then makes HasRequiredContent fail, while an optional one merely
            // counts as not parsed.
            if (blockReader.IsAtEndAddress())
                m_ParsedDescriptorBlocks |= BlockBit(id);

            // The stated length decides where the next block starts, not how much the parser read,
            // so an unknown or partly read block cannot put the walk out of step.
            cursor = blockEnd;
        }
        return LoopResult::Failed;
    }

    void DriverInfo::ParseBlock(unsigned char inID, Utility::C64FileReader& inReader)
    {
        switch (inID)
        {
        case ID_Descriptor:
            ParseDescriptor(inReader);
            break;
        case ID_DriverCommon:
            ParseDriverCommon(inReader);
            break;
        case ID_DriverTables:
            ParseTableDefinitions(inReader);
            break;
        case ID_DriverInstrumentDescriptor:
            ParseInstrumentDescriptor(inReader);
            break;
        case ID_MusicData:
            ParseMusicData(inReader);
            break;
        case ID_TableColorRules:
            ParseRules(inReader, m_TableColorRules);
            break;
        case ID_TableInsDelRules:
            ParseRules(inReader, m_TableInsertDeleteRules);
            break;
        case ID_TableActionRules:
            ParseRules(inReader, m_TableActionRules);
            break;
        case ID_DriverInstrumentDataDescriptor:
            ParseInstrumentDataDescriptor(inReader);
            break;
        case ID_SupportedExtraCommandTypes:
            ParseExtraCommandTypes(inReader);
            break;
        default:
            // A block without a parser is passed over unread.
            break;
        }
    }

    void DriverInfo::ParseDescriptor(Utility::C64FileReader& inReader)
    {
        // The order of the reads is the format: the name has no fixed length, so the fields after
        // it can be found only by reading through it.
        m_Descriptor.m_DriverType = inReader.ReadByte();
        m_Descriptor.m_DriverSize = inReader.ReadWord();
        m_Descriptor.m_DriverName = inReader.ReadNullTerminatedString();
        m_Descriptor.m_DriverCodeTop = inReader.ReadWord();
        m_Descriptor.m_DriverCodeSize = inReader.ReadWord();
        m_Descriptor.m_DriverVersionMajor = inReader.ReadByte();
        m_Descriptor.m_DriverVersionMinor = inReader.ReadByte();

        // For every other driver type the pointer stays null, and HasRequiredContent then refuses
        // the image.
        m_DriverArchitecture.reset();
        if (m_Descriptor.m_DriverType == 0)
            m_DriverArchitecture = std::make_unique<DriverArchitectureQuenmar>();
    }

    void DriverInfo::ParseDriverCommon(Utility::C64FileReader& inReader)
    {
        DriverCommon& common = m_DriverCommon;
        // This list is in stream order; moving an entry would load one variable's address into
        // another.
        unsigned short* const words[] = {
            &common.m_InitAddress, &common.m_StopAddress, &common.m_UpdateAddress, &common.m_SIDChannelOffsetAddress,
            &common.m_DriverStateAddress, &common.m_TickCounterAddress, &common.m_OrderListIndexAddress,
            &common.m_SequenceCursorAddress, &common.m_TrackStateAddress, &common.m_SequenceIndexAddress,
        };
        for (unsigned short* word : words)
            *word = inReader.ReadWord();
        // The block is 40 bytes long: ten words above, eight words here, two single bytes and a
        // last word.
        for (unsigned short& word : common.m_TrackVariableAddresses)
            word = inReader.ReadWord();
        common.m_TriggerSyncValue = inReader.ReadByte();
        common.m_NoteEventTriggerSyncValue = inReader.ReadByte();
        common.m_ReservedWord = inReader.ReadWord();
    }

    void DriverInfo::ParseMusicData(Utility::C64FileReader& inReader)
    {
        // The block is 18 bytes long, two counts and eight words. A longer one leaves the reader
        // short of the end, so its bit stays clear.
        MusicData& music = m_MusicData;
        music.m_TrackCount = inReader.ReadByte();
        music.m_OrderListPointersLowAddress = inReader.ReadWord();
        music.m_OrderListPointersHighAddress = inReader.ReadWord();
        music.m_SequenceCount = inReader.ReadByte();
        music.m_SequencePointersLowAddress = inReader.ReadWord();
        music.m_SequencePointersHighAddress = inReader.ReadWord();
        music.m_OrderListSize = inReader.ReadWord();
        music.m_OrderListTrack1Address = inReader.ReadWord();
        music.m_SequenceSize = inReader.ReadWord();
        music.m_Sequence00Address = inReader.ReadWord();
    }

    void DriverInfo::ParseTableDefinitions(Utility::C64FileReader& inReader)
    {
        // The list is closed by a type byte of $FF; the end test bounds the loop when that byte is
        // missing.
        while (!inReader.HasPassedEnd())
        {
            const unsigned char type = inReader.ReadByte();
            if (type == 0xFF)
                return;

            TableDefinition table;
            // The type byte is kept as it is, even if it matches no named value; such a table
            // counts neither as instruments nor as commands.
            table.m_Type = static_cast<TableDefinition::TableType>(type);
            table.m_ID = inReader.ReadByte();
            table.m_TextFieldSize = inReader.ReadByte();
            table.m_Name = inReader.ReadNullTerminatedString();
            // Only the value 1 selects column major; every other byte is taken as row major.
            table.m_DataLayout = inReader.ReadByte() == TableDefinition::ColumnMajor ? TableDefinition::ColumnMajor : TableDefinition::RowMajor;
            // Two independent flags: $01 allows inserting and deleting only, $02 sets the vertical
            // layout only, and $03 sets both.
            const unsigned char properties = inReader.ReadByte();
            table.m_EnableInsertDelete = (properties & 0x01) != 0;
            table.m_LayoutVertically = (properties & 0x02) != 0;
            table.m_InsertDeleteRuleID = inReader.ReadByte();
            table.m_ActionRuleID = inReader.ReadByte();
            table.m_ColorRuleID = inReader.ReadByte();
            table.m_Address = inReader.ReadWord();
            table.m_ColumnCount = inReader.ReadWord();
            table.m_RowCount = inReader.ReadWord();
            table.m_VisibleRowCount = inReader.ReadByte();

            // The old value is kept in the expression so that a later table of another type does
            // not clear the flag.
            m_HasInstrumentsTable = m_HasInstrumentsTable || table.m_Type == TableDefinition::Instruments;
            m_HasCommandsTable = m_HasCommandsTable || table.m_Type == TableDefinition::Commands;
            m_TableDefinitions.push_back(std::move(table));
        }
    }

    void DriverInfo::ParseInstrumentDescriptor(Utility::C64FileReader& inReader)
    {
        const unsigned char count = inReader.ReadByte();
        for (unsigned int i = 0; i < count; ++i)
            m_InstrumentDescriptorTexts.push_back(inReader.ReadNullTerminatedString());
    }

    void DriverInfo::ParseInstrumentDataDescriptor(Utility::C64FileReader& inReader)
    {
        const unsigned char count = inReader.ReadByte();
        // The argument is read before the call begins, so the bytes stay in order: one is read
        // here and the other nine inside ReadRecord.
        for (unsigned int i = 0; i < count; ++i)
            m_InstrumentDataPointerDescriptions.push_back(ReadRecord<InstrumentDataPointerDescription>(inReader.ReadByte(), inReader));
    }

    void DriverInfo::ParseExtraCommandTypes(Utility::C64FileReader& inReader)
    {
        const unsigned char count = inReader.ReadByte();
        m_ExtraCommandTypes = inReader.ReadBytes(count);
    }

    template<typename RULE_TYPE>
    void DriverInfo::ParseRules(Utility::C64FileReader& inReader, std::vector<std::vector<RULE_TYPE>>& ioRuleLists)
    {
        // Two markers shape the block: $FF closes one list and $FE closes them all. With four-byte
        // rules, 01 02 03 04 FF FF FE gives a list of one rule and then an empty list. A list
        // needs its own $FF before the $FE to be kept.
        while (!inReader.HasPassedEnd())
        {
            std::vector<RULE_TYPE> rules;
            while (!inReader.HasPassedEnd())
            {
                // Only the first byte of a rule is compared with the markers, so $FE and $FF may
                // stand later in a rule but cannot begin one.
                const unsigned char value = inReader.ReadByte();
                if (value == 0xFE)
                    return;
                if (value == 0xFF)
                    break;
                rules.push_back(ReadRecord<RULE_TYPE>(value, inReader));
            }
            // An empty list is stored too, so that the lists after it keep their index.
            ioRuleLists.push_back(std::move(rules));
        }
    }

    bool DriverInfo::HasParsedHeaderBlock(HeaderBlockID inID) const
    {
        return (m_ParsedDescriptorBlocks & BlockBit(inID)) != 0;
    }

    const DriverInfo::Descriptor& DriverInfo::GetDescriptor() const
    {
        // Without its block the descriptor would hold only defaults or a partial read, so asking
        // for it then is a caller's error. The next three getters follow the same rule.
        QMR_ASSERT(HasParsedHeaderBlock(ID_Descriptor));
        return m_Descriptor;
    }

    const DriverInfo::DriverCommon& DriverInfo::GetDriverCommon() const
    {
        QMR_ASSERT(HasParsedHeaderBlock(ID_DriverCommon));
        return m_DriverCommon;
    }

    const DriverInfo::MusicData& DriverInfo::GetMusicData() const
    {
        QMR_ASSERT(HasParsedHeaderBlock(ID_MusicData));
        return m_MusicData;
    }

    const std::vector<DriverInfo::TableDefinition>& DriverInfo::GetTableDefinitions() const
    {
        QMR_ASSERT(HasParsedHeaderBlock(ID_DriverTables));
        return m_TableDefinitions;
    }

    std::vector<unsigned char> DriverInfo::GetExtraCommandTypes() const
    {
        // An incomplete block may already have left bytes in the member, so the parsed bit decides
        // and not whether the member is empty.
        if (!HasParsedHeaderBlock(ID_SupportedExtraCommandTypes))
            return {};
        return m_ExtraCommandTypes;
    }

    IDriverArchitecture* DriverInfo::GetDriverArchitecture() const
    {
        // The architecture stays owned by this object, so the returned pointer must not be deleted
        // or used after the object is gone.
        QMR_ASSERT(m_DriverArchitecture != nullptr);
        return m_DriverArchitecture.get();
    }
}
