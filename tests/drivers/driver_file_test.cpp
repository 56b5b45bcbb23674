/*
 * Checks the driver's PRG file in the source tree against the layout that its own descriptor
 * declares. One test compares it with the file the build has assembled; the fixture's tests share
 * one loaded image and the descriptor contents read from it. They take addresses and sizes from
 * the descriptor and then look at the bytes there, so a wrong descriptor and misplaced data can
 * both make them fail. The last test finds the frequency tables through the build's labels
 * instead.
 */
#include "drivers/descriptor_reader.h"
#include "drivers/driver_image.h"
#include "drivers/driver_symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace DriverTest
{
    namespace
    {
        // An address range from m_Start up to, but not including, m_Start + m_Size. The name is a
        // borrowed pointer, used in failure messages, and its text must outlive the region.
        struct Region
        {
            const char* m_Name;
            std::uint32_t m_Start;
            std::uint32_t m_Size;
        };

        class DriverFileTest : public testing::Test
        {
        protected:
            // Runs once before the fixture's first test, so the file is read a single time and the
            // tests must leave both statics unchanged. The image comes first because the
            // descriptor is read out of it.
            static void SetUpTestSuite()
            {
                s_Image = DriverImage::FromFile(CommittedDriverPath());
                s_Contents = ReadDescriptor(s_Image);
            }

            const DriverImage& Image() const { return s_Image; }
            const DescriptorContents& Contents() const { return s_Contents; }

            // Gives a default description when the kind is missing, so callers need no null check.
            // That fallback is static because the method returns a reference, which must stay
            // valid after the call.
            const TableDescription& Table(int inKind) const
            {
                const TableDescription* table = s_Contents.FindTableOfKind(inKind);
                static const TableDescription none;
                return table != nullptr ? *table : none;
            }

            // Gathers the ranges that must stay apart: each table of the descriptor, the four
            // pointer tables, and the order lists and sequences as one block each. The table names
            // point into s_Contents, so the regions are good only while that stays unchanged.
            std::vector<Region> DataRegions() const
            {
                std::vector<Region> regions;
                for (const TableDescription& table : s_Contents.m_Tables)
                    regions.push_back({ table.m_Name.c_str(), table.m_Address, table.GetByteSize() });
                const DescriptorContents& c = s_Contents;
                regions.push_back({ "order list pointers low", c.m_OrderListPointersLow, c.m_TrackCount });
                regions.push_back({ "order list pointers high", c.m_OrderListPointersHigh, c.m_TrackCount });
                regions.push_back({ "sequence pointers low", c.m_SequencePointersLow, c.m_SequenceCount });
                regions.push_back({ "sequence pointers high", c.m_SequencePointersHigh, c.m_SequenceCount });
                // The factor 1u makes the product unsigned, as the braces allow no narrowing from
                // int. Three tracks of 0x100 bytes give a region of 0x300 bytes.
                regions.push_back({ "order lists", c.m_OrderList0, 1u * c.m_TrackCount * c.m_OrderListSize });
                regions.push_back({ "sequences", c.m_Sequence0, 1u * c.m_SequenceCount * c.m_SequenceSize });
                return regions;
            }

        private:
            static DriverImage s_Image;
            static DescriptorContents s_Contents;
        };

        DriverImage DriverFileTest::s_Image;
        DescriptorContents DriverFileTest::s_Contents;

        // Ranges that only touch do not overlap: 0x1000 with size 0x100 ends at 0x1100, and a
        // region starting at 0x1100 fails the second comparison. The 32-bit sums let a region end
        // at 0x10000 without wrapping to 0. An empty region strictly inside another still counts
        // as overlapping.
        bool Overlap(const Region& inA, const Region& inB)
        {
            return inA.m_Start < inB.m_Start + inB.m_Size && inB.m_Start < inA.m_Start + inA.m_Size;
        }
    }

    TEST(DriverFileBuild, CommittedFileEqualsFreshAssembly)
    {
        const std::vector<std::uint8_t> committed = ReadFileBytes(CommittedDriverPath());
        const std::vector<std::uint8_t> built = ReadFileBytes(BuiltDriverPath());
        // Two unreadable files would both come back empty and compare equal, so an empty build
        // result has to fail first.
        ASSERT_FALSE(built.empty()) << BuiltDriverPath();
        // This form of std::mismatch takes no end for the second range, so the sizes must be equal
        // before it runs. The offset in the message counts from the start of the file and includes
        // the two load address bytes.
        ASSERT_EQ(committed.size(), built.size());
        const auto difference = std::mismatch(committed.begin(), committed.end(), built.begin());
        EXPECT_TRUE(difference.first == committed.end())
            << "first difference at file offset " << (difference.first - committed.begin());
    }

    TEST_F(DriverFileTest, StreamHoldsEachRequiredBlockAndTheExtraCommandTypesOnce)
    {
        ASSERT_EQ(Contents().m_Error, "");
        // Sorting a copy makes the order of the blocks irrelevant, while a repeated or unexpected
        // ID still changes the list and fails.
        std::vector<std::uint8_t> ids = Contents().m_BlockIDs;
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::uint8_t>{ 1, 2, 3, 4, 5, 10 }));
    }

    // The driver plays the Tempo command (type 254) beyond the types of version 11, and says so.
    TEST_F(DriverFileTest, ExtraCommandTypesListTheTempoCommand)
    {
        EXPECT_EQ(Contents().m_ExtraCommandTypes, (std::vector<std::uint8_t>{ 254 }));
    }

    TEST_F(DriverFileTest, DescriptorNamesTypeZeroVersion11)
    {
        EXPECT_EQ(Contents().m_DriverType, 0);
        EXPECT_EQ(Contents().m_VersionMajor, 11);
        EXPECT_EQ(Contents().m_VersionMinor, 0);
        EXPECT_FALSE(Contents().m_DriverName.empty());
        // The declared driver size has to cover the code and all data behind it, up to the end of
        // the file.
        EXPECT_EQ(Contents().m_CodeTop + Contents().m_DriverSize, Image().GetEndAddress());
        EXPECT_EQ(Contents().m_InstrumentTexts,
                  (std::vector<std::string>{ "AD", "SR", "Flags", "Filter", "Pulse", "Wave" }));
    }

    TEST_F(DriverFileTest, EntryPointsLieInTheCodeBehindFiveFreeBytes)
    {
        const DescriptorContents& c = Contents();
        EXPECT_EQ(c.InitAddress(), c.m_CodeTop);
        // The code range is half open, so an entry point equal to its end address is already
        // outside. Init is also pinned to the first byte of the code by the check above.
        for (std::uint16_t entry : { c.InitAddress(), c.StopAddress(), c.UpdateAddress() })
        {
            EXPECT_GE(entry, c.m_CodeTop);
            EXPECT_LT(entry, c.m_CodeTop + c.m_CodeSize);
        }
        // Bytes() gives 0 for addresses outside the image, so without this check the comparison
        // with five zeros would also pass for a place the file does not cover.
        ASSERT_TRUE(Image().Contains(c.InitAddress() - 5u, 5));
        EXPECT_EQ(Image().Bytes(c.InitAddress() - 5u, 5), std::vector<std::uint8_t>(5, 0));
        const Region reserved{ "reserved bytes", c.InitAddress() - 5u, 5 };
        for (const Region& region : DataRegions())
            EXPECT_FALSE(Overlap(reserved, region)) << region.m_Name;
    }

    TEST_F(DriverFileTest, DriverVariablesLieInTheImageOutsideCodeAndMusicData)
    {
        const DescriptorContents& c = Contents();
        const Region code{ "code", c.m_CodeTop, c.m_CodeSize };
        // Words 3 and 5 to 12 name per-track tables, words 4 and 13 to 17 single bytes.
        for (int word = 3; word < 18; ++word)
        {
            // The size decides how much room is checked: with three tracks, word 5 covers 3 bytes
            // and word 13 covers 1. Taking a per-track table for a single byte would miss an
            // overlap in its second or third byte.
            const bool perTrack = word == 3 || (word >= 5 && word <= 12);
            const Region variable{ "variable", c.m_CommonWords[word], perTrack ? c.m_TrackCount : 1u };
            EXPECT_TRUE(Image().Contains(variable.m_Start, variable.m_Size)) << "word " << word;
            EXPECT_FALSE(Overlap(variable, code)) << "word " << word;
            for (const Region& region : DataRegions())
                EXPECT_FALSE(Overlap(variable, region)) << "word " << word << " and " << region.m_Name;
        }
        // The SID has seven registers per voice, so the voices' register blocks start at offsets
        // 0, 7 and 14.
        EXPECT_EQ(Image().Bytes(c.m_CommonWords[3], 3), (std::vector<std::uint8_t>{ 0, 7, 14 }));
    }

    // The shape a table kind must have. Equal row bounds demand an exact count, as 32 to 32 for
    // kind 0; different bounds, as 128 to 256 for kind 3, leave the driver a choice.
    struct TableExpectation
    {
        int m_Kind;
        std::uint8_t m_Type;
        int m_Columns;
        int m_MinimumRows;
        int m_MaximumRows;
        bool m_HasTexts;
    };

    TEST_F(DriverFileTest, EveryTableKindResolvesColumnMajorWithItsShape)
    {
        const TableExpectation expectations[] = {
            { 0, 0x80, 6, 32, 32, true }, { 1, 0x81, 3, 64, 64, false }, { 2, 0, 2, 256, 256, false },
            { 3, 0, 3, 128, 256, false }, { 4, 0, 3, 128, 256, false },  { 5, 0, 2, 16, 16, false },
            { 6, 0, 1, 128, 256, false }, { 7, 0, 1, 32, 256, false },   { 8, 0, 2, 16, 16, false },
        };
        for (const TableExpectation& expected : expectations)
        {
            SCOPED_TRACE("kind " + std::to_string(expected.m_Kind));
            const TableDescription* table = Contents().FindTableOfKind(expected.m_Kind);
            // Ends the whole test at a missing kind, because the lines below dereference the
            // pointer.
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->m_Type, expected.m_Type);
            EXPECT_EQ(table->m_ColumnCount, expected.m_Columns);
            EXPECT_GE(table->m_RowCount, expected.m_MinimumRows);
            EXPECT_LE(table->m_RowCount, expected.m_MaximumRows);
            EXPECT_EQ(table->m_DataLayout, 1);
            EXPECT_EQ(table->m_TextFieldSize != 0, expected.m_HasTexts);
            EXPECT_TRUE(Image().Contains(table->m_Address, table->GetByteSize()));
        }
        EXPECT_EQ(Table(0).m_TextFieldSize, 32);
        // Kinds 0 to 8 were all found above, so a total of nine leaves no room for a second table
        // of a kind or an unknown one.
        EXPECT_EQ(Contents().m_Tables.size(), 9u);
    }

    TEST_F(DriverFileTest, TablesAndMusicDataDoNotOverlap)
    {
        const std::vector<Region> regions = DataRegions();
        const Region code{ "code", Contents().m_CodeTop, Contents().m_CodeSize };
        for (std::size_t i = 0; i < regions.size(); ++i)
        {
            EXPECT_FALSE(Overlap(regions[i], code)) << regions[i].m_Name;
            // Starting at i + 1 compares each pair once and keeps a region from being compared
            // with itself, which would count as an overlap.
            for (std::size_t j = i + 1; j < regions.size(); ++j)
                EXPECT_FALSE(Overlap(regions[i], regions[j])) << regions[i].m_Name << " and " << regions[j].m_Name;
        }
    }

    TEST_F(DriverFileTest, TablesShipEmptyButForTempoHardRestartAndInit)
    {
        struct Cell
        {
            int m_Kind, m_Row, m_Column;
            std::uint8_t m_Value;
        };
        // The cells that are not 0, as kind, row, column and value: { 8, 0, 1, 0x0f } is row 0,
        // column 1 of kind 8. A new default value in the driver needs an entry here, since the
        // loops below expect 0 in the remaining cells.
        const Cell shipped[] = { { 7, 0, 0, 0x05 }, { 7, 1, 0, 0x7f }, { 5, 0, 0, 0x0f }, { 8, 0, 1, 0x0f } };
        for (int kind = 0; kind <= 8; ++kind)
        {
            const TableDescription& table = Table(kind);
            for (int column = 0; column < table.m_ColumnCount; ++column)
                for (int row = 0; row < table.m_RowCount; ++row)
                {
                    std::uint8_t expected = 0;
                    for (const Cell& cell : shipped)
                        if (cell.m_Kind == kind && cell.m_Row == row && cell.m_Column == column)
                            expected = cell.m_Value;
                    // An assertion rather than an expectation, so one misplaced table reports its
                    // first wrong cell and not hundreds.
                    ASSERT_EQ(Image().Byte(table.CellAddress(row, column)), expected)
                        << table.m_Name << " row " << row << " column " << column;
                }
        }
    }

    TEST_F(DriverFileTest, MusicDataOffersThreeTracksAnd127Slots)
    {
        EXPECT_EQ(Contents().m_TrackCount, 3);
        EXPECT_GE(Contents().m_SequenceCount, 127);
        EXPECT_LE(Contents().m_SequenceCount, 128);
        // With slots of 0x100 bytes, neighbouring slot addresses differ by one in the high byte
        // and share the low byte.
        EXPECT_EQ(Contents().m_OrderListSize, 0x100);
        EXPECT_EQ(Contents().m_SequenceSize, 0x100);
    }

    TEST_F(DriverFileTest, SlotsHoldTheEmptyOrderListAndSequence)
    {
        const DescriptorContents& c = Contents();
        // The expected slot is zero filled to its full size, so leftover bytes behind the first
        // four would fail too.
        std::vector<std::uint8_t> orderList(c.m_OrderListSize, 0);
        // The temporary vector lives until the end of the statement, which is long enough for the
        // copy.
        std::copy_n(std::vector<std::uint8_t>{ 0xa0, 0x00, 0xff, 0x00 }.begin(), 4, orderList.begin());
        for (int track = 0; track < c.m_TrackCount; ++track)
            EXPECT_EQ(Image().Bytes(c.m_OrderList0 + track * c.m_OrderListSize, c.m_OrderListSize), orderList)
                << "track " << track;
        std::vector<std::uint8_t> sequence(c.m_SequenceSize, 0);
        std::copy_n(std::vector<std::uint8_t>{ 0x80, 0x00, 0x7f }.begin(), 3, sequence.begin());
        for (int index = 0; index < c.m_SequenceCount; ++index)
            EXPECT_EQ(Image().Bytes(c.m_Sequence0 + index * c.m_SequenceSize, c.m_SequenceSize), sequence)
                << "sequence " << index;
    }

    TEST_F(DriverFileTest, PointerTablesHoldTheSlotAddresses)
    {
        const DescriptorContents& c = Contents();
        for (int track = 0; track < c.m_TrackCount; ++track)
        {
            // The low and high bytes sit in two separate tables under the same index: 0x00 in the
            // low table and 0x12 in the high one make 0x1200.
            const std::uint16_t pointer = static_cast<std::uint16_t>(Image().Byte(c.m_OrderListPointersLow + track) |
                                                                     (Image().Byte(c.m_OrderListPointersHigh + track) << 8));
            EXPECT_EQ(pointer, c.m_OrderList0 + track * c.m_OrderListSize) << "track " << track;
        }
        for (int index = 0; index < c.m_SequenceCount; ++index)
        {
            const std::uint16_t pointer = static_cast<std::uint16_t>(Image().Byte(c.m_SequencePointersLow + index) |
                                                                     (Image().Byte(c.m_SequencePointersHigh + index) << 8));
            EXPECT_EQ(pointer, c.m_Sequence0 + index * c.m_SequenceSize) << "sequence " << index;
        }
    }

    TEST_F(DriverFileTest, SongDataEndsAtTheLastSequenceSlotBelowBasicRom)
    {
        const DescriptorContents& c = Contents();
        // The first address behind the last slot; 128 slots of 0x100 bytes take 0x8000 bytes. As
        // an exclusive end it may equal 0xa000, where the BASIC ROM begins. The image must stop at
        // this address, so nothing may follow the sequences.
        const std::uint32_t musicEnd = c.m_Sequence0 + 1u * c.m_SequenceCount * c.m_SequenceSize;
        EXPECT_GE(Image().GetTopAddress(), 0x0800);
        EXPECT_LE(musicEnd, 0xa000u);
        EXPECT_EQ(Image().GetEndAddress(), musicEnd);
        for (const Region& region : DataRegions())
            EXPECT_TRUE(Image().Contains(region.m_Start, region.m_Size)) << region.m_Name;
    }

    TEST(DriverFileFrequencies, TableHoldsPalValuesFromC0)
    {
        const DriverImage image = DriverImage::FromFile(CommittedDriverPath());
        // The labels belong to the built driver but the bytes come from the committed file, so the
        // lookups hold only while both are the same, which CommittedFileEqualsFreshAssembly
        // checks.
        const DriverSymbols& symbols = DriverSymbols::OfBuiltDriver();
        auto frequency = [&](int inNote) {
            return image.Byte(symbols["FreqLo"] + inNote) | (image.Byte(symbols["FreqHi"] + inNote) << 8);
        };
        // Notes count semitones from C-0, twelve to an octave, so A-4 is 4 * 12 + 9 = 57.
        struct Note
        {
            int m_Index, m_Value;
        };
        // C-0 16.35 Hz, A-4 440 Hz, A#7 3729 Hz; B-7 lies above the PAL SID's range.
        for (const Note& note : { Note{ 0, 0x0116 }, Note{ 12, 0x022d }, Note{ 57, 0x1d45 }, Note{ 94, 0xf810 }, Note{ 95, 0xffff } })
            EXPECT_EQ(frequency(note.m_Index), note.m_Value) << "note " << note.m_Index;
        // Neighbouring semitones differ by a factor of about 1.0595, with a tolerance for
        // whole-number entries. Note 95 stays out because it is capped: 0xffff / 0xf810 is only
        // about 1.032.
        for (int note = 1; note < 95; ++note)
        {
            const double ratio = static_cast<double>(frequency(note)) / frequency(note - 1);
            EXPECT_NEAR(ratio, std::pow(2.0, 1.0 / 12.0), 0.003) << "note " << note;
        }
    }
}
