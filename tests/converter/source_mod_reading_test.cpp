/*
 * Checks how MOD bytes are decoded into notes, cells, order entries and sample names, without
 * running the converter. The period and raw cell decoders are called directly on tables of cases.
 * The other tests compose a module with ModBuilder, turn it into bytes, pass those through Decode
 * and read the result back. Tests that look at pattern cells assert IsComplete first, while the
 * header is also read from a module that was cut short.
 */
#include <gtest/gtest.h>

#include "converter/mod_module.h"
#include "support/mod_builder.h"

namespace
{
    using Converter::ModModule;
    using TestSupport::ModBuilder;

    // Several callers pass a temporary vector and read the module after that vector is gone, so
    // the module must not refer back to inBytes.
    ModModule Decode(const std::vector<unsigned char>& inBytes)
    {
        return ModModule(inBytes.data(), inBytes.size());
    }

    TEST(ModModuleReading, PeriodsMapToTheNearestNoteWithTheLongerPeriodOnTies)
    {
        // 833 is 23 away from 856 and 25 away from 808, so it gives note 37; 831 is nearer to 808
        // and gives 38. Periods outside the table take its nearest end: 1 becomes note 96, whose
        // period is 28.
        const struct
        {
            unsigned int m_Period;
            int m_Note;
        } cases[] = {
            { 856, 37 }, { 808, 38 }, { 428, 49 }, { 113, 72 }, { 1712, 25 },
            { 832, 37 }, { 833, 37 }, { 831, 38 },  // 832 lies exactly between 856 and 808
            { 4095, 10 }, { 28, 96 }, { 1, 96 }, { 29, 95 }, { 30, 95 },  // 29 lies between 30 and 28
        };
        for (const auto& c : cases)
            EXPECT_EQ(ModModule::NoteIndexFromPeriod(c.m_Period), c.m_Note) << "period " << c.m_Period;
    }

    TEST(ModModuleReading, PeriodTableSpansEightOctavesByShifting)
    {
        // Positions count from 0 and notes from 1, so position 36 with period 856 is note 37. Each
        // octave halves the period and drops the remainder: 3624 at position 11 shifted right by 3
        // is 453 at position 47, and by 7 it is 28 at position 95.
        EXPECT_EQ(ModModule::PeriodOfPosition(0), 6848u);
        EXPECT_EQ(ModModule::PeriodOfPosition(11), 3624u);
        EXPECT_EQ(ModModule::PeriodOfPosition(36), 856u);
        EXPECT_EQ(ModModule::PeriodOfPosition(47), 453u);
        EXPECT_EQ(ModModule::PeriodOfPosition(95), 28u);
    }

    TEST(ModModuleReading, CellsDecodeIntoNoteSampleEffectAndParameter)
    {
        // The sample number is split over the high nibbles of bytes 0 and 2, and the period is the
        // low nibble of byte 0 followed by byte 1. In 11 AC F4 8F the sample is 0x1F, the period
        // 0x1AC = 428, the effect 4 and the parameter 0x8F.
        const struct
        {
            std::array<unsigned char, 4> m_Raw;
            ModModule::Cell m_Cell;
        } cases[] = {
            { { 0x10, 0x00, 0x20, 0x00 }, { 0, 0x12, 0, 0 } },      // both sample nibbles, no period
            { { 0x03, 0x58, 0x1C, 0x40 }, { 37, 0x01, 0xC, 0x40 } }, // period 856
            { { 0x00, 0x00, 0xFF, 0xEE }, { 0, 0x0F, 0xF, 0xEE } },  // period 0: no note, whatever else
            { { 0x11, 0xAC, 0xF4, 0x8F }, { 49, 0x1F, 0x4, 0x8F } }, // period 428, sample 31
            { { 0x20, 0x71, 0x03, 0x05 }, { 72, 0x00, 0x3, 0x05 } }, // sample 32: out of range, no sample
            { { 0xF3, 0x58, 0xF0, 0x00 }, { 37, 0x00, 0x0, 0x00 } }, // sample 255
        };
        for (const auto& c : cases)
        {
            const ModModule::Cell cell = ModModule::DecodeCell(c.m_Raw.data());
            EXPECT_EQ(cell.m_Note, c.m_Cell.m_Note);
            EXPECT_EQ(cell.m_Sample, c.m_Cell.m_Sample);
            EXPECT_EQ(cell.m_Effect, c.m_Cell.m_Effect);
            EXPECT_EQ(cell.m_Parameter, c.m_Cell.m_Parameter);
        }
    }

    TEST(ModModuleReading, PatternCountCountsOrderEntriesPastTheSongLength)
    {
        ModBuilder builder;
        // Position 100 is never played in a song of length 2, yet its entry 5 makes the count 6.
        // Pattern data is stored up to the largest entry of the whole table, so a smaller count
        // would misjudge the file size.
        builder.SetSong({ 0, 1 }).SetOrderEntry(100, 5).SetNote(5, 63, 3, 49, 7, 0xA, 0x12);
        const ModModule module = Decode(builder.Build());

        ASSERT_TRUE(module.IsComplete());
        EXPECT_EQ(module.GetSongLength(), 2);
        EXPECT_EQ(module.GetPatternCount(), 6);
        const ModModule::Cell& cell = module.GetCell(5, 63, 3);
        EXPECT_EQ(cell.m_Note, 49);
        EXPECT_EQ(cell.m_Sample, 7);
        EXPECT_EQ(cell.m_Effect, 0xA);
        EXPECT_EQ(cell.m_Parameter, 0x12);
        EXPECT_EQ(module.GetCell(5, 63, 2).m_Note, 0);
    }

    TEST(ModModuleReading, CellsAreAddressedByPatternRowAndChannel)
    {
        ModBuilder builder;
        // Row and channel differ in both notes, so a swapped index would find them in the cells
        // checked as empty below.
        builder.SetSong({ 1, 0 }).SetNote(0, 1, 2, 40, 3).SetNote(1, 2, 1, 41, 4);
        const ModModule module = Decode(builder.Build());

        ASSERT_TRUE(module.IsComplete());
        EXPECT_EQ(module.GetOrderEntry(0), 1);
        EXPECT_EQ(module.GetOrderEntry(1), 0);
        EXPECT_EQ(module.GetCell(0, 1, 2).m_Note, 40);
        EXPECT_EQ(module.GetCell(1, 2, 1).m_Note, 41);
        EXPECT_EQ(module.GetCell(1, 2, 1).m_Sample, 4);
        EXPECT_EQ(module.GetCell(0, 2, 1).m_Note, 0);
        EXPECT_EQ(module.GetCell(1, 1, 2).m_Note, 0);
    }

    TEST(ModModuleReading, OrderEntriesAbove63SizeTheModule)
    {
        ModBuilder builder;
        builder.SetSong({ 255 }).SetNote(255, 0, 0, 37, 1);
        const ModModule module = Decode(builder.Build());

        ASSERT_TRUE(module.IsComplete());
        EXPECT_EQ(module.GetPatternCount(), 256);
        EXPECT_EQ(module.GetCell(255, 0, 0).m_Note, 37);
    }

    TEST(ModModuleReading, SampleNamesKeepAll22BytesWithTheirZeros)
    {
        ModBuilder builder;
        builder.SetSampleName(1, "bass").SetSampleName(31, "abcdefghijklmnopqrstuv");
        const ModModule module = Decode(builder.Build());

        EXPECT_EQ(module.GetSampleName(1), std::string("bass") + std::string(18, '\0'));
        EXPECT_EQ(module.GetSampleName(31), "abcdefghijklmnopqrstuv");
        EXPECT_EQ(module.GetSampleName(2), std::string(22, '\0'));
    }

    TEST(ModModuleReading, SongLengthIsLimitedToTheOrderTable)
    {
        const struct
        {
            // The stored byte can exceed the 128 positions of the order table; it stays readable
            // as it is, while the length used for converting stops at 128.
            int m_Stored;
            int m_Converted;
        } cases[] = { { 0, 0 }, { 1, 1 }, { 128, 128 }, { 129, 128 }, { 255, 128 } };
        for (const auto& c : cases)
        {
            ModBuilder builder;
            builder.SetSongLength(c.m_Stored);
            const ModModule module = Decode(builder.Build());
            EXPECT_EQ(module.GetStoredSongLength(), c.m_Stored);
            EXPECT_EQ(module.GetSongLength(), c.m_Converted);
        }
    }

    TEST(ModModuleReading, ShortFilesAreIncomplete)
    {
        ModBuilder builder;
        builder.SetSong({ 0, 2 });
        std::vector<unsigned char> bytes = builder.Build();
        // A header of 1084 bytes is followed by 1024 bytes for each pattern: 64 rows of 4 channels
        // with 4 bytes each. Order entry 2 calls for three patterns.
        ASSERT_EQ(bytes.size(), 1084u + 3 * 1024u);

        EXPECT_TRUE(Decode(bytes).IsComplete());
        bytes.push_back(0x55);  // sample data after the patterns is not needed but allowed
        EXPECT_TRUE(Decode(bytes).IsComplete());

        // The sizes fall from one byte too few, through one pattern and the bare header, to a cut
        // header and no bytes at all. They must stay in falling order, as resize would otherwise
        // fill up with zeros.
        for (const std::size_t size : { std::size_t(1084 + 3 * 1024 - 1), std::size_t(1084 + 1024), std::size_t(1084), std::size_t(1000), std::size_t(0) })
        {
            bytes.resize(size);
            EXPECT_FALSE(Decode(bytes).IsComplete()) << size;
        }
    }

    TEST(ModModuleReading, TruncatedModuleStillReportsItsHeader)
    {
        ModBuilder builder;
        builder.SetSong({ 0, 9 }).SetSampleName(3, "lead");
        std::vector<unsigned char> bytes = builder.Build();
        // Only the first of the ten patterns that order entry 9 calls for is left.
        bytes.resize(1084 + 1024);
        const ModModule module = Decode(bytes);

        EXPECT_FALSE(module.IsComplete());
        EXPECT_EQ(module.GetPatternCount(), 10);
        EXPECT_EQ(module.GetStoredSongLength(), 2);
        EXPECT_EQ(module.GetSampleName(3).substr(0, 4), "lead");
    }
}
