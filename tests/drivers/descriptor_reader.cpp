/*
 * Decodes a driver's descriptor stream into a DescriptorContents. ReadDescriptor checks the
 * identifying word, then walks blocks made of an ID byte, a size byte and content until the ID
 * 0xff. Each block gets its own BlockCursor, limited to the declared content, and a matching
 * reader takes the fields in stream order. A block that is not consumed exactly ends the walk with
 * m_Error set, while the fields read up to then stay in the result.
 */
#include "drivers/descriptor_reader.h"

namespace DriverTest
{
    namespace
    {
        // Reads within one block's content and notes any read past its end.
        class BlockCursor
        {
        public:
            // inEnd is exclusive: it is the address of the first byte behind the block.
            BlockCursor(const DriverImage& inImage, std::uint32_t inStart, std::uint32_t inEnd)
                : m_Image(inImage)
                , m_Address(inStart)
                , m_End(inEnd)
            {
            }

            std::uint8_t Byte()
            {
                // The overrun is noted and stays set, but the read still goes ahead. Readers can
                // therefore take their fields without checking each one, and ReadDescriptor tests
                // the flag once at the end.
                if (m_Address >= m_End)
                    m_Overrun = true;
                return m_Image.Byte(m_Address++);
            }

            std::uint16_t Word()
            {
                // The low byte needs its own statement, because the operands of | may be evaluated
                // in either order and two Byte() calls in one expression could swap the bytes.
                const std::uint8_t low = Byte();
                return static_cast<std::uint16_t>(low | (Byte() << 8));
            }

            // Zero-terminated text; screen codes 1 to 31 read as $61 to $7F.
            std::string Text()
            {
                std::string text;
                // Without the overrun test, text lacking its terminator would run on beyond the
                // block. Value 1 becomes 0x61, 'a', and 26 becomes 0x7a, 'z'.
                for (std::uint8_t value = Byte(); value != 0 && !m_Overrun; value = Byte())
                    text += static_cast<char>(value >= 1 && value <= 31 ? value + 0x60 : value);
                return text;
            }

            bool HasOverrun() const { return m_Overrun; }
            // Unread bytes count as a failure just like an overrun, since both mean that the
            // reader and the stream disagree about the layout.
            bool EndedExactly() const { return !m_Overrun && m_Address == m_End; }

        private:
            const DriverImage& m_Image;
            std::uint32_t m_Address;
            std::uint32_t m_End;
            bool m_Overrun = false;
        };

        void ReadDescriptorBlock(BlockCursor& inCursor, DescriptorContents& outContents)
        {
            outContents.m_DriverType = inCursor.Byte();
            outContents.m_DriverSize = inCursor.Word();
            outContents.m_DriverName = inCursor.Text();
            outContents.m_CodeTop = inCursor.Word();
            outContents.m_CodeSize = inCursor.Word();
            outContents.m_VersionMajor = inCursor.Byte();
            outContents.m_VersionMinor = inCursor.Byte();
        }

        void ReadCommonBlock(BlockCursor& inCursor, DescriptorContents& outContents)
        {
            // The array's length sets how much is read: 18 words, or 36 bytes. With the four bytes
            // skipped below, the block must be 40 bytes long.
            for (std::uint16_t& word : outContents.m_CommonWords)
                word = inCursor.Word();
            // These values are not stored but must be read, or the cursor would stop short of the
            // block's end.
            inCursor.Byte();
            inCursor.Byte();
            inCursor.Word();
        }

        void ReadTablesBlock(BlockCursor& inCursor, DescriptorContents& outContents)
        {
            // The first byte is either a table type or the end mark 0xff, so no table can have
            // type 0xff. The overrun test ends the loop when the mark is missing. A table named
            // "HR" takes 18 bytes, three of them for the name and its zero.
            for (std::uint8_t type = inCursor.Byte(); type != 0xff && !inCursor.HasOverrun(); type = inCursor.Byte())
            {
                TableDescription table;
                table.m_Type = type;
                table.m_ID = inCursor.Byte();
                table.m_TextFieldSize = inCursor.Byte();
                table.m_Name = inCursor.Text();
                table.m_DataLayout = inCursor.Byte();
                for (int i = 0; i < 4; ++i)
                    inCursor.Byte(); // properties and the three rule IDs
                table.m_Address = inCursor.Word();
                table.m_ColumnCount = inCursor.Word();
                table.m_RowCount = inCursor.Word();
                inCursor.Byte(); // visible rows
                outContents.m_Tables.push_back(table);
            }
        }

        void ReadInstrumentTextsBlock(BlockCursor& inCursor, DescriptorContents& outContents)
        {
            // A count of 0 is valid and leaves the list empty.
            const int count = inCursor.Byte();
            for (int i = 0; i < count; ++i)
                outContents.m_InstrumentTexts.push_back(inCursor.Text());
        }

        void ReadMusicDataBlock(BlockCursor& inCursor, DescriptorContents& outContents)
        {
            // The fields add up to 18 bytes: two single-byte counts and eight words.
            outContents.m_TrackCount = inCursor.Byte();
            outContents.m_OrderListPointersLow = inCursor.Word();
            outContents.m_OrderListPointersHigh = inCursor.Word();
            outContents.m_SequenceCount = inCursor.Byte();
            outContents.m_SequencePointersLow = inCursor.Word();
            outContents.m_SequencePointersHigh = inCursor.Word();
            outContents.m_OrderListSize = inCursor.Word();
            outContents.m_OrderList0 = inCursor.Word();
            outContents.m_SequenceSize = inCursor.Word();
            outContents.m_Sequence0 = inCursor.Word();
        }

        void ReadExtraCommandTypesBlock(BlockCursor& inCursor, DescriptorContents& outContents)
        {
            const std::uint8_t count = inCursor.Byte();
            for (std::uint8_t i = 0; i < count; ++i)
                outContents.m_ExtraCommandTypes.push_back(inCursor.Byte());
        }
    }

    // Kinds 0 and 1 are found by table type, kinds 2 to 8 by name, so kind 4 looks for "Filter".
    // The first match in stream order is returned. The pointer refers to an element of m_Tables
    // and becomes invalid when that vector grows or is destroyed.
    const TableDescription* DescriptorContents::FindTableOfKind(int inKind) const
    {
        // The two null entries keep the index equal to the kind.
        static const char* const names[] = { nullptr, nullptr, "Wave", "Pulse", "Filter", "HR", "Arp", "Tempo", "Init" };
        for (const TableDescription& table : m_Tables)
        {
            // The range test comes before names[inKind], so a kind outside 0 to 8 matches nothing
            // and does not index the array. The null entries are not reached either.
            const bool matches = inKind == 0   ? table.m_Type == 0x80
                                 : inKind == 1 ? table.m_Type == 0x81
                                               : inKind >= 2 && inKind <= 8 && table.m_Name == names[inKind];
            if (matches)
                return &table;
        }
        return nullptr;
    }

    DescriptorContents ReadDescriptor(const DriverImage& inImage)
    {
        DescriptorContents contents;
        if (inImage.Word(inImage.GetTopAddress()) != 0x1337)
        {
            contents.m_Error = "no identifying word";
            return contents;
        }
        std::uint32_t address = inImage.GetTopAddress() + 2u;
        while (true)
        {
            // Stops a stream without an end mark once it leaves the image. The check comes before
            // the ID is read and is repeated for every block.
            if (!inImage.Contains(address, 1))
            {
                contents.m_Error = "stream runs past the image";
                return contents;
            }
            // The end mark stands alone, without a size byte, so it is handled before the size is
            // read.
            const std::uint8_t id = inImage.Byte(address);
            if (id == 0xff)
                return contents;
            const std::uint32_t start = address + 2;
            // The size covers the content only, not the two header bytes. With the ID at address A
            // and a size of 5, the content is A + 2 to A + 6 and the next ID is at A + 7.
            const std::uint32_t end = start + inImage.Byte(address + 1);
            BlockCursor cursor(inImage, start, end);
            switch (id)
            {
            case 1: ReadDescriptorBlock(cursor, contents); break;
            case 2: ReadCommonBlock(cursor, contents); break;
            case 3: ReadTablesBlock(cursor, contents); break;
            case 4: ReadInstrumentTextsBlock(cursor, contents); break;
            case 5: ReadMusicDataBlock(cursor, contents); break;
            case 10: ReadExtraCommandTypesBlock(cursor, contents); break;
            // An unknown ID is an error and is not skipped, although its size would allow it, so a
            // new kind of block gets noticed.
            default:
                contents.m_Error = "unexpected block " + std::to_string(id);
                return contents;
            }
            if (!cursor.EndedExactly())
            {
                contents.m_Error = "block " + std::to_string(id) + " does not end on its declared size";
                return contents;
            }
            // The ID is recorded after the size check, so m_BlockIDs lists fully consumed blocks,
            // even though a failing block may already have changed other fields.
            contents.m_BlockIDs.push_back(id);
            address = end;
        }
    }
}
