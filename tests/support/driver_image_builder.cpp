/*
 * Builds driver images byte by byte, so that tests can parse and edit a driver without a real one.
 * The Encode functions turn each descriptor structure into the bytes of one block, and
 * DriverImageBuilder appends those blocks to a stream that grows from the top address. Poke writes
 * anywhere else in the same image and leaves the stream's end where it was, so stream and poked
 * areas must be kept apart by their addresses. MakeTestDriverLayout picks addresses that fit
 * together, BuildTestDriver turns such a layout into an image, and PlaceAuxilaryData can then add
 * a saved collection to it.
 */
#include "support/driver_image_builder.h"

#include "runtime/editor/auxilarydata/auxilary_data_collection.h"
#include "utils/c64file.h"

#include <algorithm>
#include <stdexcept>

namespace TestSupport
{
    using Editor::DriverInfo;

    namespace
    {
        // Words are stored low byte first, so 0x1400 becomes 00 14.
        void AppendWord(Bytes& ioBytes, unsigned short inWord)
        {
            ioBytes.push_back(static_cast<unsigned char>(inWord & 0xFF));
            ioBytes.push_back(static_cast<unsigned char>(inWord >> 8));
        }

        void Append(Bytes& ioBytes, const Bytes& inMore)
        {
            ioBytes.insert(ioBytes.end(), inMore.begin(), inMore.end());
        }

        // Every slot gets the pattern at its start and zeros after it.
        void FillSlots(DriverImageBuilder& ioBuilder, unsigned short inFirstSlot, unsigned short inSlotSize, unsigned int inSlotCount, const Bytes& inPattern)
        {
            for (unsigned int i = 0; i < inSlotCount; ++i)
            {
                Bytes slot(inSlotSize, 0);
                // The shorter of the two lengths is copied, so a pattern longer than a slot is cut
                // off and does not run into the next slot.
                std::copy_n(inPattern.begin(), std::min(inPattern.size(), slot.size()), slot.begin());
                // With a first slot at 0x2500 and a size of 0x100, slot 2 starts at 0x2700.
                ioBuilder.Poke(static_cast<unsigned short>(inFirstSlot + i * inSlotSize), slot);
            }
        }
    }

    // Capitals, digits and spaces keep their values, and only 0x61 to 0x7F move down by 0x60.
    // "Wave" becomes 57 01 16 05 and the closing 00.
    Bytes EncodeText(const std::string& inText)
    {
        Bytes bytes;
        for (char c : inText)
        {
            const unsigned char value = static_cast<unsigned char>(c);
            bytes.push_back(value >= 0x61 && value <= 0x7F ? static_cast<unsigned char>(value - 0x60) : value);
        }
        bytes.push_back(0);
        return bytes;
    }

    // The name is the only part of variable length and its closing zero marks where the next field
    // begins. For "test driver" the name takes 12 bytes and the whole content 21.
    Bytes EncodeDescriptor(const DriverInfo::Descriptor& inDescriptor)
    {
        Bytes bytes { inDescriptor.m_DriverType };
        AppendWord(bytes, inDescriptor.m_DriverSize);
        Append(bytes, EncodeText(inDescriptor.m_DriverName));
        AppendWord(bytes, inDescriptor.m_DriverCodeTop);
        AppendWord(bytes, inDescriptor.m_DriverCodeSize);
        bytes.push_back(inDescriptor.m_DriverVersionMajor);
        bytes.push_back(inDescriptor.m_DriverVersionMinor);
        return bytes;
    }

    // The order of the words is the storage format, so a reordered list would put addresses into
    // the wrong fields. The ten single addresses come first, followed by the variable addresses,
    // the two sync bytes and the reserved word.
    Bytes EncodeDriverCommon(const DriverInfo::DriverCommon& inCommon)
    {
        Bytes bytes;
        for (unsigned short word : { inCommon.m_InitAddress, inCommon.m_StopAddress, inCommon.m_UpdateAddress, inCommon.m_SIDChannelOffsetAddress,
                 inCommon.m_DriverStateAddress, inCommon.m_TickCounterAddress, inCommon.m_OrderListIndexAddress, inCommon.m_SequenceCursorAddress,
                 inCommon.m_TrackStateAddress, inCommon.m_SequenceIndexAddress })
            AppendWord(bytes, word);
        for (unsigned short word : inCommon.m_TrackVariableAddresses)
            AppendWord(bytes, word);
        bytes.push_back(inCommon.m_TriggerSyncValue);
        bytes.push_back(inCommon.m_NoteEventTriggerSyncValue);
        AppendWord(bytes, inCommon.m_ReservedWord);
        return bytes;
    }

    // The content is always 18 bytes: two counts of one byte each and eight words.
    Bytes EncodeMusicData(const DriverInfo::MusicData& inMusicData)
    {
        Bytes bytes { inMusicData.m_TrackCount };
        AppendWord(bytes, inMusicData.m_OrderListPointersLowAddress);
        AppendWord(bytes, inMusicData.m_OrderListPointersHighAddress);
        bytes.push_back(inMusicData.m_SequenceCount);
        AppendWord(bytes, inMusicData.m_SequencePointersLowAddress);
        AppendWord(bytes, inMusicData.m_SequencePointersHighAddress);
        AppendWord(bytes, inMusicData.m_OrderListSize);
        AppendWord(bytes, inMusicData.m_OrderListTrack1Address);
        AppendWord(bytes, inMusicData.m_SequenceSize);
        AppendWord(bytes, inMusicData.m_Sequence00Address);
        return bytes;
    }

    // A definition takes 16 bytes plus the length of its name. The nine tables of
    // MakeTestDriverLayout have 48 characters of names, which gives 9 * 16 + 48 + 1 = 193 bytes
    // and stays below the 255 that AddBlock accepts. More tables or longer names use up that
    // margin.
    Bytes EncodeTableDefinitions(const std::vector<DriverInfo::TableDefinition>& inTables)
    {
        Bytes bytes;
        for (const DriverInfo::TableDefinition& table : inTables)
        {
            bytes.insert(bytes.end(), { static_cast<unsigned char>(table.m_Type), table.m_ID, table.m_TextFieldSize });
            Append(bytes, EncodeText(table.m_Name));
            bytes.push_back(static_cast<unsigned char>(table.m_DataLayout));
            // Bit 0 stands for insert and delete, bit 1 for the vertical layout, so a table with
            // both has the value 3.
            bytes.push_back(static_cast<unsigned char>((table.m_EnableInsertDelete ? 0x01 : 0x00) | (table.m_LayoutVertically ? 0x02 : 0x00)));
            bytes.insert(bytes.end(), { table.m_InsertDeleteRuleID, table.m_ActionRuleID, table.m_ColorRuleID });
            AppendWord(bytes, table.m_Address);
            AppendWord(bytes, table.m_ColumnCount);
            AppendWord(bytes, table.m_RowCount);
            bytes.push_back(table.m_VisibleRowCount);
        }
        // The end mark sits where the type byte of a further definition would be.
        bytes.push_back(0xFF);
        return bytes;
    }

    // The leading byte counts the texts, not their bytes. The six texts of the test layout need 1
    // + 30 = 31 bytes.
    Bytes EncodeInstrumentDescriptor(const std::vector<std::string>& inTexts)
    {
        Bytes bytes { static_cast<unsigned char>(inTexts.size()) };
        for (const std::string& text : inTexts)
            Append(bytes, EncodeText(text));
        return bytes;
    }

    DriverImageBuilder::DriverImageBuilder(unsigned short inTopAddress)
        : m_TopAddress(inTopAddress)
        , m_StreamEndAddress(inTopAddress)
    {
        // The mark goes through AddRaw, so the stream end moves on by two and the first block
        // starts at top + 2, which is 0x1002 for the default address.
        AddRaw({ 0x37, 0x13 });
    }

    DriverImageBuilder& DriverImageBuilder::AddDescriptor(const DriverInfo::Descriptor& inDescriptor)
    {
        return AddBlock(DriverInfo::ID_Descriptor, EncodeDescriptor(inDescriptor));
    }

    DriverImageBuilder& DriverImageBuilder::AddDriverCommon(const DriverInfo::DriverCommon& inDriverCommon)
    {
        return AddBlock(DriverInfo::ID_DriverCommon, EncodeDriverCommon(inDriverCommon));
    }

    DriverImageBuilder& DriverImageBuilder::AddMusicData(const DriverInfo::MusicData& inMusicData)
    {
        return AddBlock(DriverInfo::ID_MusicData, EncodeMusicData(inMusicData));
    }

    DriverImageBuilder& DriverImageBuilder::AddTableDefinitions(const std::vector<DriverInfo::TableDefinition>& inTables)
    {
        return AddBlock(DriverInfo::ID_DriverTables, EncodeTableDefinitions(inTables));
    }

    DriverImageBuilder& DriverImageBuilder::AddInstrumentDescriptor(const std::vector<std::string>& inTexts)
    {
        return AddBlock(DriverInfo::ID_DriverInstrumentDescriptor, EncodeInstrumentDescriptor(inTexts));
    }

    DriverImageBuilder& DriverImageBuilder::AddBlock(unsigned char inID, const Bytes& inContent)
    {
        // The size is stored in one byte, so longer content would be declared with a wrapped size,
        // 256 bytes as 0. Throwing here stops that from going unnoticed.
        if (inContent.size() > 0xFF)
            throw std::length_error("descriptor block content longer than 255 bytes");
        return AddBlock(inID, static_cast<unsigned char>(inContent.size()), inContent);
    }

    // The declared size is written as given and never checked, which lets a test build a block
    // that claims more or less than it holds. The stream end still moves by the real size of the
    // content.
    DriverImageBuilder& DriverImageBuilder::AddBlock(unsigned char inID, unsigned char inDeclaredSize, const Bytes& inContent)
    {
        AddRaw({ inID, inDeclaredSize });
        return AddRaw(inContent);
    }

    DriverImageBuilder& DriverImageBuilder::AddRaw(const Bytes& inBytes)
    {
        // The stream end moves only after Poke has succeeded, so a throw leaves it unchanged.
        // Bytes that were poked at this position earlier are overwritten.
        Poke(m_StreamEndAddress, inBytes);
        m_StreamEndAddress = static_cast<unsigned short>(m_StreamEndAddress + inBytes.size());
        return *this;
    }

    // The end mark is a lone ID without a size byte. It belongs after the last block, and nothing
    // stops later calls from appending behind it.
    DriverImageBuilder& DriverImageBuilder::End()
    {
        return AddRaw({ DriverInfo::ID_End });
    }

    DriverImageBuilder& DriverImageBuilder::Poke(unsigned short inAddress, const Bytes& inBytes)
    {
        // The sum is computed in size_t and cannot wrap at 16 bits. The limit keeps the address
        // after the last byte at 0xFFFF or below, so the cast in AddRaw loses nothing; 0x100 bytes
        // at 0xFF00 would reach 0x10000 and throw.
        if (inAddress < m_TopAddress || inAddress + inBytes.size() > 0xFFFF)
            throw std::out_of_range("bytes placed outside the image");
        const size_t offset = inAddress - m_TopAddress;
        // Gaps are filled with zeros and the image never shrinks. With the top at 0x1000, one byte
        // poked at 0x1400 into a shorter image makes it 0x401 bytes long. Even an empty byte list
        // extends the image up to its address.
        if (m_Image.size() < offset + inBytes.size())
            m_Image.resize(offset + inBytes.size(), 0);
        std::copy(inBytes.begin(), inBytes.end(), m_Image.begin() + offset);
        return *this;
    }

    // Puts the top address in front of the image as the load address. The builder itself is not
    // changed, so it can be poked further and built again.
    Bytes DriverImageBuilder::BuildPRG() const
    {
        Bytes prg;
        AppendWord(prg, m_TopAddress);
        Append(prg, m_Image);
        return prg;
    }

    std::shared_ptr<Utility::C64File> DriverImageBuilder::BuildFile() const
    {
        const Bytes prg = BuildPRG();
        return Utility::C64File::CreateFromPRGData(prg.data(), static_cast<unsigned int>(prg.size()));
    }

    // Chooses addresses by hand so that no two areas overlap in the default layout. Code starts at
    // 0x1400, per-track state at 0x1500, tables at 0x1700, order lists at 0x2500 and sequences at
    // 0x2800. Moving or enlarging one area means checking the next one.
    TestDriverLayout MakeTestDriverLayout(unsigned char inSequenceCount)
    {
        TestDriverLayout layout;

        DriverInfo::Descriptor& descriptor = layout.m_Descriptor;
        descriptor.m_DriverType = 0;
        descriptor.m_DriverSize = 0x1400;
        descriptor.m_DriverName = "test driver";
        descriptor.m_DriverCodeTop = 0x1400;
        descriptor.m_DriverCodeSize = 0x0100;
        descriptor.m_DriverVersionMajor = 11;
        descriptor.m_DriverVersionMinor = 0;

        DriverInfo::DriverCommon& common = layout.m_DriverCommon;
        common.m_InitAddress = 0x1400;
        common.m_StopAddress = 0x1403;
        // The three routines lie three bytes apart, and BuildTestDriver writes one byte at each.
        common.m_UpdateAddress = 0x1406;
        common.m_SIDChannelOffsetAddress = 0x1530;
        common.m_DriverStateAddress = 0x1540;
        common.m_TickCounterAddress = 0x1500;
        common.m_OrderListIndexAddress = 0x1503;
        common.m_SequenceCursorAddress = 0x1506;
        common.m_TrackStateAddress = 0x1509;
        common.m_SequenceIndexAddress = 0x150C;
        // Each variable takes three bytes, one per track, so the entry with index 2 is at 0x1516.
        for (unsigned int i = 0; i < common.m_TrackVariableAddresses.size(); ++i)
            common.m_TrackVariableAddresses[i] = static_cast<unsigned short>(0x1510 + 3 * i);

        DriverInfo::MusicData& music = layout.m_MusicData;
        music.m_TrackCount = 3;
        music.m_OrderListPointersLowAddress = 0x1580;
        music.m_OrderListPointersHighAddress = 0x1583;
        music.m_SequenceCount = inSequenceCount;
        music.m_SequencePointersLowAddress = 0x1600;
        // The low and high bytes have 0x80 entries of room each, the high ones ending right before
        // the table at 0x1700. A sequence count above 128 would not fit these lists.
        music.m_SequencePointersHighAddress = 0x1680;
        music.m_OrderListSize = 0x100;
        music.m_OrderListTrack1Address = 0x2500;
        music.m_SequenceSize = 0x100;
        // Three order lists of 0x100 bytes from 0x2500 end exactly here. The default 32 sequences
        // fill 0x2800 to 0x47FF, so 0x4800 is the first address after them.
        music.m_Sequence00Address = 0x2800;

        struct Table { DriverInfo::TableDefinition::TableType m_Type; const char* m_Name; unsigned char m_TextFieldSize; unsigned short m_Address; unsigned short m_Columns; unsigned short m_Rows; };
        // A table takes columns times rows bytes. "Wave" with 2 * 256 bytes fills 0x1900 to 0x1AFF
        // and "Pulse" follows directly at 0x1B00, so neither can grow without moving its
        // neighbours.
        const Table tables[] = {
            { DriverInfo::TableDefinition::Instruments, "Instruments", 32, 0x1700, 6, 32 },
            { DriverInfo::TableDefinition::Commands, "Commands", 32, 0x1800, 3, 64 },
            { DriverInfo::TableDefinition::Generic, "Wave", 0, 0x1900, 2, 256 },
            { DriverInfo::TableDefinition::Generic, "Pulse", 0, 0x1B00, 3, 256 },
            { DriverInfo::TableDefinition::Generic, "Filter", 0, 0x1E00, 3, 256 },
            { DriverInfo::TableDefinition::Generic, "HR", 0, 0x2100, 2, 16 },
            { DriverInfo::TableDefinition::Generic, "Arp", 0, 0x2200, 1, 256 },
            { DriverInfo::TableDefinition::Generic, "Tempo", 0, 0x2300, 1, 32 },
            { DriverInfo::TableDefinition::Generic, "Init", 0, 0x2400, 2, 16 },
        };
        unsigned char id = 0;
        for (const Table& table : tables)
        {
            DriverInfo::TableDefinition definition;
            definition.m_Type = table.m_Type;
            // IDs follow the order of the list, 0 for "Instruments" up to 8 for "Init", so
            // inserting an entry renumbers those after it.
            definition.m_ID = id++;
            definition.m_TextFieldSize = table.m_TextFieldSize;
            definition.m_Name = table.m_Name;
            definition.m_DataLayout = DriverInfo::TableDefinition::ColumnMajor;
            definition.m_Address = table.m_Address;
            definition.m_ColumnCount = table.m_Columns;
            definition.m_RowCount = table.m_Rows;
            definition.m_VisibleRowCount = 16;
            layout.m_Tables.push_back(definition);
        }

        layout.m_InstrumentTexts = { "AD", "SR", "Flags", "Filter", "Pulse", "Wave" };
        return layout;
    }

    DriverImageBuilder BuildTestDriver(const TestDriverLayout& inLayout)
    {
        // The block stream is written first and the fixed areas are poked over the image
        // afterwards. A stream that reached the five bytes before init would therefore be partly
        // overwritten; in the default layout that limit is 0x13FB.
        DriverImageBuilder builder(inLayout.m_TopAddress);
        builder.AddDescriptor(inLayout.m_Descriptor)
            .AddDriverCommon(inLayout.m_DriverCommon)
            .AddTableDefinitions(inLayout.m_Tables)
            .AddInstrumentDescriptor(inLayout.m_InstrumentTexts)
            .AddMusicData(inLayout.m_MusicData);
        if (!inLayout.m_ExtraCommandTypes.empty())
        {
            // The content is a count followed by the types. An empty list adds no block at all,
            // rather than a block with a count of zero.
            Bytes content { static_cast<unsigned char>(inLayout.m_ExtraCommandTypes.size()) };
            content.insert(content.end(), inLayout.m_ExtraCommandTypes.begin(), inLayout.m_ExtraCommandTypes.end());
            builder.AddBlock(DriverInfo::ID_SupportedExtraCommandTypes, content);
        }
        builder.End();

        const DriverInfo::DriverCommon& common = inLayout.m_DriverCommon;
        // These bytes are 0x13FB to 0x13FF in the default layout. The first two later take the
        // address written by PlaceAuxilaryData and stay zero without it.
        builder.Poke(static_cast<unsigned short>(common.m_InitAddress - 5), { 0, 0, 0, 0, 0 });
        for (unsigned short routine : { common.m_InitAddress, common.m_StopAddress, common.m_UpdateAddress })
            builder.Poke(routine, { 0x60 });

        for (const DriverInfo::TableDefinition& table : inLayout.m_Tables)
        {
            // Clearing the whole table has to come before the contents below, which it would
            // otherwise erase. It also makes the image cover the table in full.
            builder.Poke(table.m_Address, Bytes(static_cast<size_t>(table.m_ColumnCount) * table.m_RowCount, 0));
            // Contents are chosen by the table's name, not its ID, so a layout that renames a
            // table gets it filled with zeros only.
            if (table.m_Name == "Tempo")
                builder.Poke(table.m_Address, { 0x05, 0x7F });
            if (table.m_Name == "HR" || table.m_Name == "Init")
            {
                const bool isHR = table.m_Name == "HR";
                builder.Poke(table.m_Address, { static_cast<unsigned char>(isHR ? 0x0F : 0x00) });
                // Tables are column-major here, so column 1 of row 0 lies one row count after the
                // start. For "HR" at 0x2100 with 16 rows, 0F goes to 0x2100 and 00 to 0x2110.
                builder.Poke(static_cast<unsigned short>(table.m_Address + table.m_RowCount), { static_cast<unsigned char>(isHR ? 0x00 : 0x0F) });
            }
        }

        const DriverInfo::MusicData& music = inLayout.m_MusicData;
        // Order lists and sequences use the sizes and counts of the layout, so a test that changes
        // those gets matching slots.
        FillSlots(builder, music.m_OrderListTrack1Address, music.m_OrderListSize, music.m_TrackCount, { 0xA0, 0x00, 0xFF, 0x00 });
        FillSlots(builder, music.m_Sequence00Address, music.m_SequenceSize, music.m_SequenceCount, { 0x80, 0x00, 0x7F });
        return builder;
    }

    void PlaceAuxilaryData(DriverImageBuilder& ioBuilder, const TestDriverLayout& inLayout, const Editor::AuxilaryDataCollection& inCollection, unsigned short inAddress)
    {
        // The collection is saved into a separate file that starts out empty at the target
        // address, which gives the bytes and their number before anything is copied into the
        // image.
        auto stream = Utility::C64File::CreateFromData(inAddress, nullptr, 0);
        Utility::C64FileWriter writer(*stream, inAddress, true);
        inCollection.Save(writer);
        ioBuilder.Poke(inAddress, Bytes(stream->GetData(), stream->GetData() + stream->GetDataSize()));
        // The layout must be the one the builder was made from, since its init address decides
        // where the pointer goes. With init at 0x1400, an address of 0x5000 is stored as 00 50 at
        // 0x13FB.
        ioBuilder.Poke(static_cast<unsigned short>(inLayout.m_DriverCommon.m_InitAddress - 5), { static_cast<unsigned char>(inAddress & 0xFF), static_cast<unsigned char>(inAddress >> 8) });
    }
}
