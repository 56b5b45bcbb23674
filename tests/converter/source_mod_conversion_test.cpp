/*
 * Checks the conversion of MOD modules without /x by building small modules, converting them and
 * comparing what was stored with values worked out by hand. A test fills a ModBuilder, hands its
 * Build() result and possibly options to ModConversion, makes sure that a song file exists, and
 * then goes from a track's order list to a sequence number and on to that sequence's events.
 * Expected notes are one below the index given to SetNote, so 37 is stored as 36 when nothing is
 * transposed. The tests share only the constants and helpers at the top, so they don't depend on
 * their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/mod_builder.h"
#include "support/mod_conversion.h"

// Sequences, commands and tables that a converted module gives, read back from the song file.
namespace
{
    using TestSupport::ModBuilder;
    using TestSupport::ModConversion;
    using TestSupport::StoredEvent;
    using Event = ModConversion::Event;
    using Row = std::vector<unsigned char>;

    // Stands for "no change" in both the instrument and the command column of an event.
    constexpr unsigned char None = 0x80;
    // Takes the instrument's place in an event whose note is reached by portamento instead of
    // being started anew.
    constexpr unsigned char Tied = 0x90;
    // Belongs in the note column, where 0x00 is the opposite case: the gate goes off.
    constexpr unsigned char GoesOn = 0x7e;
    const Event Blank = StoredEvent(None, None, GoesOn);

    // Rows of a table's used part.
    std::vector<Row> Rows(const QMR::Interface::Table& inTable, int inFirst = 0)
    {
        std::vector<Row> rows;
        // Bytes after the used rows are left out, so a comparison also fails when the conversion
        // adds a row too many. A start at or past the used count gives an empty list.
        for (int row = inFirst; row < inTable.m_UsedRowCount; ++row)
        {
            // The bytes lie row after row: with three columns, row 2 is bytes 6 to 8.
            const auto begin = inTable.m_Bytes.begin() + row * inTable.m_ColumnCount;
            rows.emplace_back(begin, begin + inTable.m_ColumnCount);
        }
        return rows;
    }

    // A sequence shorter than inCount is returned whole, so the comparison fails on its size
    // instead of reading past the end.
    std::vector<Event> FirstEvents(const std::vector<Event>& inSequence, std::size_t inCount)
    {
        return std::vector<Event>(inSequence.begin(), inSequence.begin() + std::min(inCount, inSequence.size()));
    }

    // With nothing in the channels, the three tracks are equal and all point to sequence 1. Tests
    // that need one sequence per track therefore put different notes into the channels.
    TEST(ModConversion, EmptyChannelsShareOneSequenceOfHeldRows)
    {
        const ModConversion run(ModBuilder().Build());
        // The ASSERT checks leave the test at once, which keeps the reads below from working on a
        // song file that isn't there.
        ASSERT_EQ(run.ExitStatus(), 0) << run.Errors();
        ASSERT_TRUE(run.HasSongFile());

        for (int track = 0; track < 3; ++track)
            EXPECT_EQ(run.OrderList(track), (std::vector<ModConversion::Entry>{ { 0xa0, 1 }, { 0xff, 0x00 } })) << track;
        EXPECT_EQ(run.Sequence(1), std::vector<Event>(64, Blank));
    }

    TEST(ModConversion, KeptChannelsBecomeTracksInOrder)
    {
        // The option's number counts channels from 1 and names the one left out, while m_Channels
        // counts from 0: "/l:1" drops channel 0 and leaves 1, 2 and 3 for tracks 0, 1 and 2.
        const struct
        {
            const char* m_Option;
            int m_Channels[3];
        } cases[] = { { "/l:4", { 0, 1, 2 } }, { "/l:1", { 1, 2, 3 } }, { "-l:2", { 0, 2, 3 } }, { "/l:3", { 0, 1, 3 } } };

        ModBuilder module;
        // Note and instrument both depend on the channel, so an event tells which channel it came
        // from: channel 2 gets index 39 and instrument 3, stored as note 38 and instrument 3.
        for (int channel = 0; channel < 4; ++channel)
            module.SetNote(0, 0, channel, 37 + channel, 1 + channel);
        for (const auto& c : cases)
        {
            const ModConversion run(module.Build(), { c.m_Option });
            ASSERT_TRUE(run.HasSongFile()) << c.m_Option << run.Errors();
            for (int track = 0; track < 3; ++track)
            {
                const int channel = c.m_Channels[track];
                const std::vector<ModConversion::Entry> orders = run.OrderList(track);
                // One position and the end entry. The check comes before orders[0] is read.
                ASSERT_EQ(orders.size(), 2u);
                EXPECT_EQ(orders[0], (ModConversion::Entry{ 0xa0, static_cast<unsigned char>(track + 1) })) << c.m_Option;
                const std::vector<Event> sequence = run.Sequence(orders[0][1]);
                ASSERT_EQ(sequence.size(), 64u);
                EXPECT_EQ(sequence[0], StoredEvent(static_cast<unsigned char>(1 + channel), None, static_cast<unsigned char>(36 + channel)))
                    << c.m_Option << " track " << track;
            }
        }
    }

    TEST(ModConversion, OnePatternPlayedThriceGivesOneSequencePerTrack)
    {
        ModBuilder module;
        // The notes differ in row, pitch and instrument, otherwise equal tracks could share a
        // sequence and the numbers 1, 2 and 3 would not hold.
        module.SetSong({ 0, 0, 0 }).SetNote(0, 5, 0, 40, 1).SetNote(0, 6, 1, 41, 2).SetNote(0, 7, 2, 42, 3);
        const ModConversion run(module.Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        for (int track = 0; track < 3; ++track)
        {
            const unsigned char index = static_cast<unsigned char>(track + 1);
            EXPECT_EQ(run.OrderList(track), (std::vector<ModConversion::Entry>{ { 0xa0, index }, { 0xa0, index }, { 0xa0, index }, { 0xff, 0x00 } }));
            EXPECT_EQ(run.Sequence(index)[5 + track], StoredEvent(index, None, static_cast<unsigned char>(39 + track)));
        }
        // Three, not nine: the repeated positions add no sequences.
        EXPECT_NE(run.Output().find("  QMR sequences created:  3\n"), std::string::npos) << run.Output();
    }

    TEST(ModConversion, BreakInAnyChannelCutsEveryTrackAndIsNeverShared)
    {
        ModBuilder module;
        // The break is on the channel that is left out by default, yet it must still shorten the
        // three kept tracks. Row 31 is the last one played, which leaves 32 events.
        module.SetSong({ 0, 0 }).SetEffect(0, 31, 3, 0xd, 0x00);
        const ModConversion run(module.Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        for (int track = 0; track < 3; ++track)
        {
            // Numbers are given track by track, and both positions get their own although they
            // play the same pattern: 1 and 2 for track 0, 3 and 4 for track 1, 5 and 6 for track
            // 2.
            const unsigned char first = static_cast<unsigned char>(1 + track * 2);
            EXPECT_EQ(run.OrderList(track), (std::vector<ModConversion::Entry>{ { 0xa0, first }, { 0xa0, static_cast<unsigned char>(first + 1) }, { 0xff, 0x00 } }));
            EXPECT_EQ(run.Sequence(first), std::vector<Event>(32, Blank));
        }
        const std::string notice = "NOTE: The Bxx and Dxx commands only cut their sequence shorter in QMR.\n";
        const std::string output = run.Output();
        ASSERT_NE(output.find(notice), std::string::npos) << output;
        // Searching again from one character after the first match proves that the notice is
        // printed once, although the break is met at two positions.
        EXPECT_EQ(output.find(notice, output.find(notice) + 1), std::string::npos) << output;
        EXPECT_NE(output.find("  QMR sequences created:  6\n"), std::string::npos) << output;
    }

    TEST(ModConversion, BreakOnTheLastRowKeepsSixtyFourEventsAndSharing)
    {
        ModBuilder module;
        // A jump on row 63 cuts nothing off, so the sequences stay whole and can be shared. The
        // notes on the other two channels keep their tracks from being equal to each other or to
        // track 0.
        module.SetSong({ 0, 0 }).SetEffect(0, 63, 0, 0xb, 0x00).SetNote(0, 0, 1, 50, 2).SetNote(0, 0, 2, 51, 3);
        const ModConversion run(module.Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        EXPECT_EQ(run.OrderList(0), (std::vector<ModConversion::Entry>{ { 0xa0, 1 }, { 0xa0, 1 }, { 0xff, 0x00 } }));
        EXPECT_EQ(run.OrderList(1), (std::vector<ModConversion::Entry>{ { 0xa0, 2 }, { 0xa0, 2 }, { 0xff, 0x00 } }));
        EXPECT_EQ(run.OrderList(2), (std::vector<ModConversion::Entry>{ { 0xa0, 3 }, { 0xa0, 3 }, { 0xff, 0x00 } }));
        EXPECT_EQ(run.Sequence(1).size(), 64u);
        // The notice depends on the command being used, not on rows being lost.
        EXPECT_NE(run.Output().find("NOTE: The Bxx and Dxx commands only cut their sequence shorter in QMR.\n"), std::string::npos);
        EXPECT_NE(run.Output().find("  MOD commands used:      Bxx \n"), std::string::npos) << run.Output();
    }

    // Effects on rows without notes in channel 1: the command byte of each row, and the command
    // rows appended after the two the conversion starts with.
    struct EffectCase
    {
        const char* m_Name;
        // Effect number and parameter, with the index as the row. { 0, 0 } is an empty effect
        // column, since an arpeggio without a parameter does nothing.
        std::vector<std::pair<unsigned int, unsigned int>> m_Effects;
        // Row numbers in the command table, or None where the command in force simply goes on or
        // the effect has no command.
        std::vector<unsigned char> m_Commands;
        // Numbered from 2 in order of first use. Pitch speeds are the parameter times 30 in the
        // last two bytes: slide up 3 gives 90, or 0x005a, slide down 1 gives -30, or 0xffe2, and
        // portamento 0x52 gives 2460, or 0x099c.
        std::vector<Row> m_NewCommandRows;
    };

    // GoogleTest finds this overload through the parameter's namespace and uses it to show a
    // failing case by name instead of as raw bytes.
    void PrintTo(const EffectCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class EffectTest : public testing::TestWithParam<EffectCase>
    {
    };

    // The two fixed commands end effects: 0 is a slide of speed zero and stops a slide, 1 returns
    // to the note after vibrato or arpeggio. When a slide came before the arpeggio, the empty row
    // needs 0.
    TEST_P(EffectTest, GivesTheCommandsOfEachRow)
    {
        const EffectCase& c = GetParam();
        ModBuilder module;
        for (std::size_t row = 0; row < c.m_Effects.size(); ++row)
            module.SetEffect(0, static_cast<int>(row), 0, c.m_Effects[row].first, c.m_Effects[row].second);
        const ModConversion run(module.Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        const std::vector<Event> sequence = run.Sequence(run.OrderList(0)[0][1]);
        // The loop below indexes the sequence without a bounds check.
        ASSERT_GE(sequence.size(), c.m_Commands.size());
        for (std::size_t row = 0; row < c.m_Commands.size(); ++row)
            EXPECT_EQ(sequence[row], StoredEvent(None, c.m_Commands[row], GoesOn)) << "row " << row;
        EXPECT_EQ(Rows(run.Table(1), 2), c.m_NewCommandRows);
        EXPECT_EQ(Rows(run.Table(1)).at(0), (Row{ 0x00, 0x00, 0x00 }));
        EXPECT_EQ(Rows(run.Table(1)).at(1), (Row{ 0x02, 0x80, 0x00 }));
    }

    // Vibrato 0x37 has speed 3 and depth 7; a zero nibble keeps its last value, so 0xf0 after 0xc8
    // still has depth 8 and gives the same row as 0xc8, hence None. Deeper vibrato has a smaller
    // last byte: depth 1 gives 6, depth 2 gives 5, depths 7, 8 and 15 give 1. Volumes past 0x40
    // count as 0x40, so 0xff adds no row. The names become test names, which GoogleTest limits to
    // letters, digits and underscores, without duplicates.
    INSTANTIATE_TEST_SUITE_P(Effects, EffectTest,
        testing::Values(
            EffectCase { "VibratoRepeatedThenEmptyReturnsToTheNote", { { 4, 0x01 }, { 4, 0x01 }, { 4, 0x01 }, { 0, 0 } }, { 2, None, None, 1 }, { { 0x01, 0x01, 0x06 } } },
            EffectCase { "SlideRepeatedThenEmptyStopsTheSlide", { { 1, 0x03 }, { 1, 0x03 }, { 0, 0 } }, { 2, None, 0 }, { { 0x00, 0x00, 0x5a } } },
            EffectCase { "SlideDownThenSlidesOfZero", { { 2, 0x01 }, { 2, 0x00 }, { 2, 0x00 } }, { 2, 0, None }, { { 0x00, 0xff, 0xe2 } } },
            EffectCase { "PortamentoRemembersItsSpeed", { { 3, 0x04 }, { 3, 0x00 } }, { 2, None }, { { 0x02, 0x00, 0x78 } } },
            EffectCase { "VibratoTakesMissingNibblesFromPortamento", { { 3, 0x52 }, { 4, 0x00 } }, { 2, 3 }, { { 0x02, 0x09, 0x9c }, { 0x01, 0x02, 0x05 } } },
            EffectCase { "VibratoSpeedsAndDeepestDepths", { { 4, 0x37 }, { 4, 0x8f }, { 4, 0xc8 }, { 4, 0xf0 } }, { 2, 3, 4, None },
                         { { 0x01, 0x01, 0x01 }, { 0x01, 0x03, 0x01 }, { 0x01, 0x04, 0x01 } } },
            EffectCase { "ArpeggioRepeatedThenEmptyReturnsToTheNote", { { 0, 0x37 }, { 0, 0x37 }, { 0, 0 } }, { 2, None, 1 }, { { 0x03, 0x00, 0x00 } } },
            EffectCase { "EmptyAfterSlideAndArpeggioStopsTheSlide", { { 1, 0x01 }, { 0, 0x47 }, { 0, 0 } }, { 2, 3, 0 }, { { 0x00, 0x00, 0x1e }, { 0x03, 0x00, 0x00 } } },
            EffectCase { "DroppedEffectEndsTheCommandInForce", { { 4, 0x01 }, { 7, 0x11 }, { 4, 0x01 } }, { 2, None, 2 }, { { 0x01, 0x01, 0x06 } } },
            EffectCase { "VolumesBecomeSustainLevels", { { 0xc, 0x01 }, { 0xc, 0x20 }, { 0xc, 0x40 }, { 0xc, 0xff }, { 0xc, 0x01 } }, { 2, 3, 4, None, 2 },
                         { { 0x08, 0x00, 0x06 }, { 0x08, 0x00, 0x76 }, { 0x08, 0x00, 0xf6 } } },
            EffectCase { "SpeedCommandsHaveNoDriverCommand", { { 0xf, 0x03 }, { 0xf, 0x03 }, { 0xf, 0x40 } }, { None, None, None }, {} },
            EffectCase { "EmptyRowsCarryNoCommand", { { 0, 0 }, { 0, 0 } }, { None, None }, {} }),
        [](const testing::TestParamInfo<EffectCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    TEST(ModConversion, ArpeggiosGoIntoTheArpTableOncePerChord)
    {
        ModBuilder module;
        // The second 0x37 must find the first one's chord and command again. The chord on the
        // second channel shows that the tables are shared by the tracks.
        module.SetEffect(0, 0, 0, 0, 0x37).SetEffect(0, 1, 0, 0, 0x47).SetEffect(0, 2, 0, 0, 0x37).SetEffect(0, 3, 1, 0, 0x0c);
        const ModConversion run(module.Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        // A chord takes four rows: the note itself, the two nibbles as offsets and a closing 0x70.
        // The last byte of its command is the chord's first row, so the three chords start at 0, 4
        // and 8.
        EXPECT_EQ(Rows(run.Table(6)), (std::vector<Row>{ { 0x00 }, { 0x03 }, { 0x07 }, { 0x70 }, { 0x00 }, { 0x04 }, { 0x07 }, { 0x70 },
                                                          { 0x00 }, { 0x00 }, { 0x0c }, { 0x70 } }));
        EXPECT_EQ(Rows(run.Table(1), 2), (std::vector<Row>{ { 0x03, 0x00, 0x00 }, { 0x03, 0x00, 0x04 }, { 0x03, 0x00, 0x08 } }));
        const std::vector<Event> sequence = run.Sequence(1);
        EXPECT_EQ(FirstEvents(sequence, 3), (std::vector<Event>{ StoredEvent(None, 2, GoesOn), StoredEvent(None, 3, GoesOn), StoredEvent(None, 2, GoesOn) }));
    }

    TEST(ModConversion, VolumeZeroSilencesUntilTheNextNote)
    {
        // Row 7 sets its volume while the gate is still off, and row 8 turns the gate on again
        // although the module has nothing there. Row 9 names instrument 1 once more, which is
        // stored as None because it is already selected.
        ModBuilder module;
        module.SetNote(0, 0, 0, 37, 1)
            .SetEffect(0, 1, 0, 0xc, 0x00)
            .SetEffect(0, 2, 0, 0x1, 0x01)
            .SetEffect(0, 3, 0, 0xc, 0x00)  // the gate is already off: nothing changes
            .SetNote(0, 4, 0, 38, 0)
            .SetEffect(0, 5, 0, 0xc, 0x10)
            .SetEffect(0, 6, 0, 0xc, 0x00)
            .SetEffect(0, 7, 0, 0xc, 0x08)  // a volume sounds the note again from the next row
            .SetNote(0, 9, 0, 40, 1, 0xc, 0x00);  // on a note: the note, and no command
        const ModConversion run(module.Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        EXPECT_EQ(FirstEvents(run.Sequence(1), 11), (std::vector<Event>{
            StoredEvent(1, None, 36), StoredEvent(None, None, 0x00), StoredEvent(None, 2, 0x00), StoredEvent(None, 2, 0x00),
            StoredEvent(None, None, 37), StoredEvent(None, 3, GoesOn), StoredEvent(None, None, 0x00), StoredEvent(None, 4, 0x00),
            StoredEvent(None, None, GoesOn), StoredEvent(None, None, 39), StoredEvent(None, None, GoesOn) }));
        EXPECT_EQ(Rows(run.Table(1), 2), (std::vector<Row>{ { 0x00, 0x00, 0x1e }, { 0x08, 0x00, 0x36 }, { 0x08, 0x00, 0x16 } }));
    }

    TEST(ModConversion, PortamentoOntoANoteTiesItUnlessTheInstrumentChanges)
    {
        ModBuilder module;
        // Row 1 names no instrument and row 3 names the one already playing, so both are tied. Row
        // 2 changes from 1 to 2, and the instrument needs the column that the tie would use. Rows
        // with a note repeat command 2, while row 4 has no note and leaves it out.
        module.SetNote(0, 0, 0, 37, 1)
            .SetNote(0, 1, 0, 40, 0, 0x3, 0x05)
            .SetNote(0, 2, 0, 42, 2, 0x3, 0x00)
            .SetNote(0, 3, 0, 44, 2, 0x3, 0x00)
            .SetEffect(0, 4, 0, 0x3, 0x00);
        const ModConversion run(module.Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        EXPECT_EQ(FirstEvents(run.Sequence(1), 5), (std::vector<Event>{
            StoredEvent(1, None, 36), StoredEvent(Tied, 2, 39), StoredEvent(2, 2, 41), StoredEvent(Tied, 2, 43), StoredEvent(None, None, GoesOn) }));
    }

    TEST(ModConversion, UsedSamplesBecomeInstrumentsNamedAfterTheirSamples)
    {
        ModBuilder module;
        module.SetSampleName(1, "bass").SetSampleName(5, "lead").SetSampleName(31, "abcdefghijklmnopqrstuv");
        module.SetNote(0, 0, 0, 37, 5).SetNote(0, 1, 1, 37, 31).SetNote(0, 2, 3, 37, 2);  // channel 4 is left out
        // 0x25 is 37, beyond the 31 samples of a module. The note is kept: period 856 becomes 36,
        // with no instrument beside it.
        module.SetCell(0, 3, 2, 856, 0x25);  // a damaged sample number selects nothing
        const ModConversion run(module.Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        const std::vector<Row> instruments = Rows(run.Table(0));
        // Row numbers equal sample numbers, so row 0 and the rows of unused samples stay zero
        // instead of the used ones moving up.
        ASSERT_EQ(instruments.size(), 32u);
        for (int row = 0; row < 32; ++row)
        {
            const Row expected = row == 5 || row == 31 ? Row{ 0x00, 0xf6, 0x80, 0x00, 0x00, 0x00 } : Row(6, 0x00);
            EXPECT_EQ(instruments[row], expected) << row;
        }
        // Names fill 22 bytes, padded with zeros. The 22 letters of sample 31 leave no room for a
        // closing zero.
        EXPECT_EQ(run.InstrumentText(1), std::string("bass") + std::string(18, '\0'));
        EXPECT_EQ(run.InstrumentText(5), std::string("lead") + std::string(18, '\0'));
        EXPECT_EQ(run.InstrumentText(31), "abcdefghijklmnopqrstuv");
        EXPECT_EQ(run.InstrumentText(2), std::string(22, '\0'));
        EXPECT_EQ(run.Sequence(run.OrderList(2)[0][1])[3], StoredEvent(None, None, 36));
    }

    TEST(ModConversion, WaveAndTempoTablesHoldTheFixedSound)
    {
        const ModConversion run(ModBuilder().SetNote(0, 0, 0, 37, 1).Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        EXPECT_EQ(Rows(run.Table(2)), (std::vector<Row>{ { 0x11, 0x00 }, { 0x7f, 0x00 } }));
        // The module sets no speed, so ProTracker's default of 6 applies, stored as one less.
        EXPECT_EQ(Rows(run.Table(7)).at(0), Row{ 0x05 });
    }

    // The sum is limited to 0x5d, or 93: index 96 is 95 and is lowered even without an option,
    // while 93 gives 92 and stays. Index 20 with "/t:128" is 19 + 128 = 147, also lowered to 93.
    // In "/t:12x" the digits count and the rest is ignored: 24 + 12 = 36.
    TEST(ModConversion, TranspositionIsAddedToNotesUpToTheHighest)
    {
        const struct
        {
            std::vector<std::string> m_Options;
            int m_NoteIndex;
            unsigned char m_Note;
        } cases[] = {
            { {}, 37, 36 }, { { "/t:12" }, 37, 48 }, { { "/t:12" }, 96, 0x5d }, { {}, 96, 0x5d }, { { "/t:0" }, 94, 0x5d },
            { {}, 93, 0x5c }, { { "-t:+7" }, 49, 55 }, { { "/t:128" }, 20, 0x5d }, { { "/t:12x" }, 25, 36 },
        };
        for (const auto& c : cases)
        {
            const ModConversion run(ModBuilder().SetNote(0, 0, 0, c.m_NoteIndex, 0).Build(), c.m_Options);
            ASSERT_TRUE(run.HasSongFile()) << run.Errors();
            EXPECT_EQ(run.Sequence(1)[0], StoredEvent(None, None, c.m_Note)) << c.m_NoteIndex << " " << (c.m_Options.empty() ? "" : c.m_Options[0]);
        }
    }
}
