#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/mod_builder.h"
#include "support/mod_conversion.h"

// The extended conversion (/x) of MOD modules: the order lists follow the rows as ProTracker
// plays them, and speed commands become tempo commands. The expected runs of rows are worked
// out by hand from ProTracker's rules: B jumps to a position (row 0, or the row of a D after it
// on the same row), D breaks to the next position at its row (two decimal digits, past 63 is 0),
// E6x repeats from the channel's E60 row (row 0 without one) x more times, EEx makes its row last
// 1 + x rows, F00 stops the song.
namespace
{
    using TestSupport::ModBuilder;
    using TestSupport::ModConversion;
    using TestSupport::StoredEvent;
    using Event = ModConversion::Event;
    using Entry = ModConversion::Entry;

    constexpr unsigned char None = 0x80;
    constexpr unsigned char GoesOn = 0x7e;
    constexpr unsigned char TempoType = 0xfe;

    // The row count of the sequence of each order list entry of a track, and the end entry.
    struct Runs
    {
        std::vector<std::size_t> m_Lengths;
        Entry m_End {};
    };

    Runs RunsOf(const ModConversion& inRun, int inTrack)
    {
        Runs runs;
        const std::vector<Entry> entries = inRun.OrderList(inTrack);
        for (std::size_t entry = 0; entry + 1 < entries.size(); ++entry)
            runs.m_Lengths.push_back(inRun.Sequence(entries[entry][1]).size());
        if (!entries.empty())
            runs.m_End = entries.back();
        return runs;
    }

    struct StructureCase
    {
        const char* m_Name;
        std::function<ModBuilder()> m_Module;
        std::vector<std::size_t> m_Lengths;
        Entry m_End;
        // Entries that play the same rows and so share their sequence.
        std::vector<std::pair<int, int>> m_Shared = {};
    };

    void PrintTo(const StructureCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class ModExtendedStructure : public testing::TestWithParam<StructureCase>
    {
    };

    TEST_P(ModExtendedStructure, OrderListsFollowThePlayedRows)
    {
        const StructureCase& c = GetParam();
        const ModConversion run(c.m_Module().Build(), { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        for (int track = 0; track < 3; ++track)
        {
            const Runs runs = RunsOf(run, track);
            EXPECT_EQ(runs.m_Lengths, c.m_Lengths) << "track " << track;
            EXPECT_EQ(runs.m_End, c.m_End) << "track " << track;
        }
        const std::vector<Entry> entries = run.OrderList(0);
        for (const auto& [first, second] : c.m_Shared)
            EXPECT_EQ(entries.at(static_cast<std::size_t>(first))[1], entries.at(static_cast<std::size_t>(second))[1]) << first << " " << second;
        EXPECT_EQ(run.Output().find("only cut their sequence"), std::string::npos) << "B and D are followed";
    }

    INSTANTIATE_TEST_SUITE_P(Cases, ModExtendedStructure, testing::Values(
        StructureCase { "plain song loops to its start", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }); }, { 64, 64 }, { 0xff, 0 } },
        StructureCase { "position jump loops to position 2", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2, 3 }).SetEffect(3, 63, 1, 0xb, 0x02); },
                        { 64, 64, 64, 64 }, { 0xff, 2 } },
        StructureCase { "break into row 16 starts a sequence of its own", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 31, 1, 0xd, 0x16); },
                        { 32, 48 }, { 0xff, 0 } },
        StructureCase { "break on the left-out channel", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 9, 3, 0xd, 0x00); }, { 10, 64 }, { 0xff, 0 } },
        StructureCase { "break past row 63 goes to row 0", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 9, 2, 0xd, 0x64); }, { 10, 64 }, { 0xff, 0 } },
        StructureCase { "jump then break: the jump's position at the break's row",
                        [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 10, 1, 0xb, 0x02).SetEffect(0, 10, 2, 0xd, 0x05); }, { 11, 59 }, { 0xff, 0 } },
        StructureCase { "break then jump: the jump's position at row 0",
                        [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 10, 1, 0xd, 0x05).SetEffect(0, 10, 2, 0xb, 0x02); }, { 11, 64 }, { 0xff, 0 } },
        StructureCase { "jump past the song's end goes to position 0", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(1, 3, 1, 0xb, 0x09); }, { 64, 4 }, { 0xff, 0 } },
        StructureCase { "jump into the middle of a position played before",
                        [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(1, 63, 1, 0xb, 0x00).SetEffect(1, 63, 2, 0xd, 0x20); },
                        { 20, 44, 64 }, { 0xff, 1 } },
        StructureCase { "loop on row 0", [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 3, 1, 0xe, 0x62); }, { 4, 4, 4, 60 }, { 0xff, 0 }, { { 0, 1 }, { 1, 2 } } },
        StructureCase { "single loop", [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 4, 1, 0xe, 0x60).SetEffect(0, 7, 1, 0xe, 0x62); },
                        { 4, 4, 4, 4, 56 }, { 0xff, 0 }, { { 1, 2 }, { 2, 3 } } },
        StructureCase { "two loops in one pattern",
                        [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 2, 2, 0xe, 0x60).SetEffect(0, 5, 2, 0xe, 0x61).SetEffect(0, 10, 2, 0xe, 0x60).SetEffect(0, 12, 2, 0xe, 0x61); },
                        { 2, 4, 4, 4, 3, 3, 51 }, { 0xff, 0 }, { { 1, 2 }, { 4, 5 } } },
        StructureCase { "loop on the left-out channel", [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 4, 3, 0xe, 0x60).SetEffect(0, 7, 3, 0xe, 0x61); },
                        { 4, 4, 4, 56 }, { 0xff, 0 }, { { 1, 2 } } },
        StructureCase { "speed 0 stops the song", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(1, 10, 3, 0xf, 0x00); }, { 64, 11 }, { 0xfe, 0 } }));

    TEST(ModExtended, PatternDelayLengthensItsRowWithoutANewNote)
    {
        // EE2 on row 5: the row's event and two more rows in which its note goes on.
        const ModConversion plain(ModBuilder::WithNoteOnEveryRow({ 0 }).Build(), { "/x" });
        const ModConversion delayed(ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 5, 2, 0xe, 0xe2).Build(), { "/x" });
        ASSERT_TRUE(plain.HasSongFile()) << plain.Errors();
        ASSERT_TRUE(delayed.HasSongFile()) << delayed.Errors();
        std::vector<Event> expected = plain.Sequence(plain.OrderList(0)[0][1]);
        ASSERT_EQ(expected.size(), 64u);
        expected.insert(expected.begin() + 6, 2, StoredEvent(None, None, GoesOn));
        EXPECT_EQ(delayed.Sequence(delayed.OrderList(0)[0][1]), expected);
        EXPECT_EQ(delayed.Errors().find("E#x"), std::string::npos);
    }

    // The index of a command table row, -1 when it is not there.
    int CommandRow(const ModConversion& inRun, const std::vector<unsigned char>& inRow)
    {
        const QMR::Interface::Table table = inRun.Table(1);
        for (int row = 0; row < table.m_UsedRowCount; ++row)
        {
            if (std::equal(inRow.begin(), inRow.end(), table.m_Bytes.begin() + row * table.m_ColumnCount))
                return row;
        }
        return -1;
    }

    // The command byte of the event of a row of the first run of a track.
    unsigned char CommandOn(const ModConversion& inRun, int inTrack, std::size_t inRow)
    {
        return inRun.Sequence(inRun.OrderList(inTrack)[0][1]).at(inRow)[1];
    }

    unsigned char Stored(int inCommand)
    {
        return static_cast<unsigned char>(0xc0 + inCommand);
    }

    TEST(ModExtended, SpeedCommandsBecomeTempoCommandsOnTheirRows)
    {
        ModBuilder module = ModBuilder::WithNoteOnEveryRow({ 0 });
        module.SetEffect(0, 0, 0, 0xf, 0x06).SetEffect(0, 16, 1, 0xf, 0x03).SetEffect(0, 17, 2, 0xf, 0x1f);
        const ModConversion run(module.Build(), { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        const int speed6 = CommandRow(run, { TempoType, 0x00, 0x05 });
        const int speed3 = CommandRow(run, { TempoType, 0x00, 0x02 });
        const int speed31 = CommandRow(run, { TempoType, 0x00, 0x1e });
        ASSERT_GE(speed6, 0);
        ASSERT_GE(speed3, 0);
        ASSERT_GE(speed31, 0);
        EXPECT_EQ(CommandOn(run, 0, 0), Stored(speed6));
        EXPECT_EQ(CommandOn(run, 1, 16), Stored(speed3));
        EXPECT_EQ(CommandOn(run, 2, 17), Stored(speed31));
        // The first speed still sets the tempo table.
        EXPECT_EQ(run.Table(7).m_Bytes.at(0), 0x05);
        EXPECT_NE(run.Output().find("  QMR sequences created:  3\n  Tempo commands created: 3\n"), std::string::npos) << run.Output();
        EXPECT_EQ(run.Errors().find("Tempo"), std::string::npos) << run.Errors();
    }

    TEST(ModExtended, FirstSpeedOfTwoOnRowZeroIsTheRightmost)
    {
        // ProTracker reads a row's channels in order, so channel 2's F05 stands after channel 1's
        // F03 (libopenmpt plays the module at speed 5 from row 0); the tempo table starts with it.
        ModBuilder module = ModBuilder::WithNoteOnEveryRow({ 0 });
        module.SetEffect(0, 0, 1, 0xf, 0x03).SetEffect(0, 0, 2, 0xf, 0x05);
        const ModConversion run(module.Build(), { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        EXPECT_EQ(run.Table(7).m_Bytes.at(0), 0x04);
        EXPECT_NE(run.Output().find("First MOD speed 5 command set as speed 4"), std::string::npos) << run.Output();
        EXPECT_EQ(CommandRow(run, { TempoType, 0x00, 0x02 }), -1) << "the left speed loses";
    }

    TEST(ModExtended, SpeedEndsTheEffectOfTheRowBefore)
    {
        // An effect lasts only the rows that carry it: a speed command in its place ends a slide
        // as an empty effect column does (command 0, the slide of speed 0). That event holds the
        // stop, so the tempo command goes onto a kept track whose event has no command.
        ModBuilder module = ModBuilder::WithNoteOnEveryRow({ 0 });
        module.SetNote(0, 4, 1, 10, 1, 0x1, 0x10).SetEffect(0, 5, 1, 0xf, 0x03);
        const ModConversion run(module.Build(), { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        const unsigned char tempo = Stored(CommandRow(run, { TempoType, 0x00, 0x02 }));
        EXPECT_EQ(CommandOn(run, 1, 5), Stored(0));
        EXPECT_TRUE(CommandOn(run, 0, 5) == tempo || CommandOn(run, 2, 5) == tempo) << int(CommandOn(run, 0, 5)) << " " << int(CommandOn(run, 2, 5));
        EXPECT_EQ(CommandOn(run, 1, 6), None);
    }

    TEST(ModExtended, SwingPlacesATempoCommandOnEveryRow)
    {
        ModBuilder module = ModBuilder::WithNoteOnEveryRow({ 0 });
        for (int row = 0; row < 64; ++row)
            module.SetEffect(0, row, 1, 0xf, row % 2 == 0 ? 0x04 : 0x05);
        const ModConversion run(module.Build(), { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        const int speed4 = CommandRow(run, { TempoType, 0x00, 0x03 });
        const int speed5 = CommandRow(run, { TempoType, 0x00, 0x04 });
        for (std::size_t row = 0; row < 64; ++row)
            EXPECT_EQ(CommandOn(run, 1, row), Stored(row % 2 == 0 ? speed4 : speed5)) << row;
    }

    TEST(ModExtended, SpeedOfTheLeftOutChannelGoesOntoAKeptTrack)
    {
        // Row 8: vibratos on channels 1 and 3, nothing on channel 2, the speed on channel 4.
        // Row 20: speeds on channels 1 and 4; channel 4's wins and takes channel 1's place.
        ModBuilder module = ModBuilder::WithNoteOnEveryRow({ 0 });
        module.SetEffect(0, 8, 3, 0xf, 0x04).SetEffect(0, 8, 2, 0x4, 0x44).SetNote(0, 8, 0, 10, 1, 0x4, 0x34);
        module.SetEffect(0, 20, 0, 0xf, 0x02).SetEffect(0, 20, 3, 0xf, 0x05);
        const ModConversion run(module.Build(), { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        EXPECT_EQ(CommandOn(run, 1, 8), Stored(CommandRow(run, { TempoType, 0x00, 0x03 })));
        EXPECT_NE(CommandOn(run, 0, 8), None);
        EXPECT_NE(CommandOn(run, 2, 8), None);
        EXPECT_EQ(CommandOn(run, 0, 20), Stored(CommandRow(run, { TempoType, 0x00, 0x04 })));
        EXPECT_EQ(CommandRow(run, { TempoType, 0x00, 0x01 }), -1) << "the left speed loses";
    }

    TEST(ModExtended, LeftOutSpeedTakesTheRightmostCommandWhenEveryKeptTrackHasOne)
    {
        // Row 8: a vibrato on each kept channel, the speed on channel 4. The tempo is global and
        // there is one command per event, so the rightmost track's vibrato gives way on that row.
        ModBuilder module = ModBuilder::WithNoteOnEveryRow({ 0 });
        module.SetNote(0, 8, 0, 20, 1, 0x4, 0x34).SetEffect(0, 8, 1, 0x4, 0x45).SetEffect(0, 8, 2, 0x4, 0x46).SetEffect(0, 8, 3, 0xf, 0x04);
        const ModConversion run(module.Build(), { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        const unsigned char tempo = Stored(CommandRow(run, { TempoType, 0x00, 0x03 }));
        EXPECT_EQ(CommandOn(run, 2, 8), tempo);
        for (int track = 0; track < 2; ++track)
        {
            EXPECT_NE(CommandOn(run, track, 8), None) << track << " keeps its vibrato";
            EXPECT_NE(CommandOn(run, track, 8), tempo) << track;
        }
    }

    TEST(ModExtended, BpmRetriggerAndNoteDelayKeepTheirWarnings)
    {
        ModBuilder module = ModBuilder::WithNoteOnEveryRow({ 0 });
        module.SetEffect(0, 1, 1, 0xf, 0x7d).SetEffect(0, 2, 1, 0xe, 0x93).SetEffect(0, 3, 1, 0xe, 0xd2);
        const ModConversion run(module.Build(), { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        EXPECT_NE(run.Errors().find("F20-FFF (BPM tempo)"), std::string::npos);
        EXPECT_NE(run.Errors().find("E#x (Extended command)"), std::string::npos);
        EXPECT_EQ(CommandRow(run, { TempoType, 0x00, 0x7c }), -1);
    }

    // Without /x the later speeds are dropped as before, and a note says how many.
    TEST(ModExtended, PlainConversionNotesTheDroppedSpeedChanges)
    {
        struct Case
        {
            const char* m_Name;
            std::function<ModBuilder()> m_Module;
            std::string m_Note;
        };
        const Case cases[] = {
            { "two later changes", [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 0, 0, 0xf, 0x06).SetEffect(0, 8, 3, 0xf, 0x03).SetEffect(0, 9, 1, 0xf, 0x06); },
              "NOTE: 2 later speed changes were dropped; /x keeps them.\n" },
            { "the same speed again changes nothing", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 0 }).SetEffect(0, 0, 0, 0xf, 0x06); }, "" },
            { "one speed only", [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 30, 0, 0xf, 0x03); }, "" },
            { "rows after a break are not converted", [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 0, 0, 0xf, 0x06).SetEffect(0, 4, 0, 0xd, 0x00).SetEffect(0, 8, 0, 0xf, 0x03); }, "" },
        };
        for (const Case& c : cases)
        {
            const ModConversion run(c.m_Module().Build());
            ASSERT_TRUE(run.HasSongFile()) << c.m_Name;
            const std::string output = run.Output();
            const std::size_t report = output.find("\n  MOD commands used:");
            ASSERT_NE(report, std::string::npos) << c.m_Name;
            EXPECT_EQ(output.substr(report - c.m_Note.size(), c.m_Note.size()), c.m_Note) << c.m_Name;
            EXPECT_EQ(output.find("later speed changes") == std::string::npos, c.m_Note.empty()) << c.m_Name;
            EXPECT_EQ(output.find("Tempo commands created"), std::string::npos) << c.m_Name;

            const ModConversion extended(c.m_Module().Build(), { "/x" });
            EXPECT_EQ(extended.Output().find("later speed changes"), std::string::npos) << c.m_Name;
        }
    }
}
