/*
 * Builds song files in memory with SngBuilder and checks what SngSong reads from them. The readers
 * share one position in the bytes, so they have to be called in file order: order lists,
 * instruments, four tables, patterns. Results point into the byte vector instead of holding
 * copies, which the tests use to check exact offsets, and the vector must therefore outlive them.
 * Further tests cut a song at every length and check which reader refuses it.
 */
#include "converter/sng_song.h"
#include "support/sng_builder.h"

#include <gtest/gtest.h>

namespace
{
    using Converter::SngBytes;
    using Converter::SngInstruments;
    using Converter::SngPattern;
    using Converter::SngSong;
    using Converter::SngTable;
    using TestSupport::SngBuilder;
    using TestSupport::SngInstrument;
    using TestSupport::SngRow;

    SngInstrument Envelope(unsigned char inAttackDecay, unsigned char inSustainRelease)
    {
        SngInstrument instrument;
        instrument.m_AttackDecay = inAttackDecay;
        instrument.m_SustainRelease = inSustainRelease;
        instrument.m_Name = "Lead";
        return instrument;
    }

    // A song in which every section holds something.
    SngBuilder FullSong()
    {
        // Two subtunes with three lists each give the six order lists expected below. The builder
        // adds the end mark to each list, so { 0xd1, 0x01 } is read back as the three bytes 0xd1,
        // 0x01, 0xff.
        SngBuilder builder;
        builder.Subtune({ 0x00 }, { 0xd1, 0x01 }, { 0xf3, 0x00 })
            .Subtune({ 0x01 }, { 0x01 }, { 0x00 })
            .Instrument({})
            .Instrument(Envelope(0x12, 0x34))
            .Wave({ { 0x41, 0x00 }, { 0xff, 0x00 } })
            .Pulse({ { 0x88, 0x00 }, { 0xff, 0x00 } })
            .Filter({ { 0x90, 0xf1 }, { 0x00, 0x40 } })
            .Speed({ { 0x00, 0x20 } })
            .Pattern({ { 0x60, 1, 0, 0 } })
            .Pattern({ { 0x70, 2, 1, 1 }, { 0xbd, 0, 0, 0 } });
        return builder;
    }

    // Walks every section; returns the index of the first reader that refused (0 order lists,
    // 1 instruments, 2 to 5 the tables, 6 patterns), or 7 when the whole song was read.
    int FirstRefusedSection(const std::vector<unsigned char>& inBytes)
    {
        // The song works on the caller's bytes, so inBytes has to stay alive and unchanged during
        // the walk.
        SngSong song(inBytes.data(), inBytes.size());
        std::vector<SngBytes> lists;
        SngInstruments instruments;
        SngTable table;
        std::vector<SngPattern> patterns;
        if (!song.ReadOrderLists(lists))
            return 0;
        if (!song.ReadInstruments(instruments))
            return 1;
        // The same call reads a different table each time because it continues where the last one
        // stopped. A refusal at the third table, the filter table, returns 2 + 2 = 4.
        for (int index = 0; index < 4; ++index)
        {
            if (!song.ReadTable(table))
                return 2 + index;
        }
        return song.ReadPatterns(patterns) ? 7 : 6;
    }

    TEST(SngSongTest, WithoutSubtunesTheInstrumentsFollowTheSubtuneCount)
    {
        const auto bytes = SngBuilder().Instrument(Envelope(0x21, 0x43)).Build();
        // With no subtunes there are no order list bytes, so the instrument count directly follows
        // the subtune count, and the first record starts at 102.
        ASSERT_EQ(bytes[101], 1);

        SngSong song(bytes.data(), bytes.size());
        std::vector<SngBytes> lists;
        SngInstruments instruments;
        ASSERT_TRUE(song.ReadOrderLists(lists));
        EXPECT_TRUE(lists.empty());
        ASSERT_TRUE(song.ReadInstruments(instruments));
        ASSERT_EQ(instruments.m_Count, 1);
        // Records are numbered from 1, so Record(1) is the first one stored.
        EXPECT_EQ(instruments.Record(1), bytes.data() + 102);
        EXPECT_EQ(instruments.Record(1)[0], 0x21);
        EXPECT_EQ(instruments.Record(1)[1], 0x43);
    }

    TEST(SngSongTest, EveryOrderListOfEverySubtuneIsWalked)
    {
        const auto bytes = FullSong().Build();
        SngSong song(bytes.data(), bytes.size());
        std::vector<SngBytes> lists;
        ASSERT_TRUE(song.ReadOrderLists(lists));
        ASSERT_EQ(lists.size(), 6u);

        // A list of length 3 (01, 02 and the end mark) and its restart byte take 5 bytes.
        EXPECT_EQ(lists[1].m_Size, 3);
        // The lists start at 101. The first takes 4 bytes: its length, 0x00, the end mark and the
        // restart byte. One more byte skips the second list's own length.
        EXPECT_EQ(lists[1].m_Data, bytes.data() + 101 + 4 + 1);
        // From data to data there are 3 list bytes, the restart byte and the next length byte, 5
        // in all.
        EXPECT_EQ(lists[2].m_Data, lists[1].m_Data + 5);
        EXPECT_EQ(lists[1][0], 0xd1);
        EXPECT_EQ(lists[1][2], 0xff);

        SngInstruments instruments;
        ASSERT_TRUE(song.ReadInstruments(instruments));
        // The added 1 skips the instrument count at the start of the section.
        EXPECT_EQ(instruments.m_Records, bytes.data() + FullSong().SectionOffsets()[SngBuilder::Instruments] + 1);
        EXPECT_EQ(instruments.Record(2)[SngInstruments::NameOffset], 'L');
    }

    TEST(SngSongTest, TablesHoldTheLeftColumnThenTheRightColumn)
    {
        // The three wave rows are stored as 1, 3, 5, 2, 4, 6. A reader that took the bytes
        // pairwise would return 3 for Right(1) instead of 2.
        const auto bytes = SngBuilder().Wave({ { 1, 2 }, { 3, 4 }, { 5, 6 } }).Speed({ { 7, 8 } }).Build();
        SngSong song(bytes.data(), bytes.size());
        std::vector<SngBytes> lists;
        SngInstruments instruments;
        SngTable wave, pulse, filter, speed;
        ASSERT_TRUE(song.ReadOrderLists(lists) && song.ReadInstruments(instruments));
        // && evaluates from left to right, which keeps the tables in file order. The pulse and
        // filter tables were not filled but still have to be read, since the speed table lies
        // behind them.
        ASSERT_TRUE(song.ReadTable(wave) && song.ReadTable(pulse) && song.ReadTable(filter) && song.ReadTable(speed));

        ASSERT_EQ(wave.m_RowCount, 3);
        EXPECT_EQ(wave.Left(1), 1);
        EXPECT_EQ(wave.Left(3), 5);
        EXPECT_EQ(wave.Right(1), 2);
        EXPECT_EQ(wave.Right(3), 6);
        EXPECT_EQ(pulse.m_RowCount, 0);
        ASSERT_EQ(speed.m_RowCount, 1);
        EXPECT_EQ(speed.Left(1), 7);
        EXPECT_EQ(speed.Right(1), 8);
    }

    TEST(SngSongTest, APatternContributesEveryRowButItsEndRow)
    {
        struct Case
        {
            int m_StoredRowCount;
            int m_ConvertedRowCount;
        };
        // The result is the stored count less one for the end row, but a stored count of 0 gives 0
        // and not -1.
        for (const Case& test : { Case{ 0, 0 }, Case{ 1, 0 }, Case{ 2, 1 }, Case{ 3, 2 }, Case{ 33, 32 }, Case{ 255, 254 } })
        {
            // Asking for the count does not need the rows, so the row pointer can be null.
            const SngPattern pattern{ test.m_StoredRowCount, nullptr };
            EXPECT_EQ(pattern.ConvertedRowCount(), test.m_ConvertedRowCount) << test.m_StoredRowCount;
        }

        const auto bytes = SngBuilder().Pattern(std::vector<SngRow>(32)).Pattern({}).Build();
        SngSong song(bytes.data(), bytes.size());
        std::vector<SngBytes> lists;
        SngInstruments instruments;
        SngTable table;
        std::vector<SngPattern> patterns;
        ASSERT_TRUE(song.ReadOrderLists(lists) && song.ReadInstruments(instruments));
        for (int index = 0; index < 4; ++index)
            ASSERT_TRUE(song.ReadTable(table));
        ASSERT_TRUE(song.ReadPatterns(patterns));
        ASSERT_EQ(patterns.size(), 2u);
        EXPECT_EQ(patterns[0].m_RowCount, 33);
        EXPECT_EQ(patterns[0].ConvertedRowCount(), 32);
        // A stored row takes 4 bytes, so the first pattern's 33 rows take 132. One more byte skips
        // the second pattern's row count.
        EXPECT_EQ(patterns[1].m_Rows, patterns[0].m_Rows + 33 * 4 + 1);
        EXPECT_EQ(patterns[1].ConvertedRowCount(), 0);
    }

    TEST(SngSongTest, ACutFileIsRefusedInTheSectionWhereItEnds)
    {
        const SngBuilder builder = FullSong();
        const auto bytes = builder.Build();
        const auto offsets = builder.SectionOffsets();
        // The uncut song must be readable first, otherwise a refusal below could not be put down
        // to the cut.
        ASSERT_EQ(FirstRefusedSection(bytes), 7);

        for (std::size_t length = 0; length < bytes.size(); ++length)
        {
            // The subtune count and the order lists are one section.
            int expected = 0;
            // The last section whose start the cut reaches wins, as all sections before it are
            // complete. At length == offsets[section] that section has no bytes at all and must be
            // the one refused. Subtracting 1 turns the builder's section number into the reader's
            // index, because the subtune count and the order lists share index 0.
            for (int section = SngBuilder::OrderLists + 1; section < SngBuilder::SectionCount; ++section)
                expected = length >= offsets[section] ? section - 1 : expected;

            const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + length);
            EXPECT_EQ(FirstRefusedSection(cut), expected) << "cut after " << length << " bytes";
        }
    }

    TEST(SngSongTest, ARefusedSectionLeavesItsResultUntouched)
    {
        // The order lists end early.
        auto bytes = FullSong().Build();
        // Two bytes are left of the first list, which needs four.
        bytes.resize(FullSong().SectionOffsets()[SngBuilder::OrderLists] + 2);
        SngSong song(bytes.data(), bytes.size());
        // The single entry acts as a marker: a refused read may neither clear the vector nor
        // append the lists it managed to read.
        std::vector<SngBytes> lists = { SngBytes{} };
        EXPECT_FALSE(song.ReadOrderLists(lists));
        EXPECT_EQ(lists.size(), 1u);
    }
}
