/*
 * Runs the tool's compare verb on modules and the songs converted from them, and checks its report
 * against the same measure taken directly through the playback library. MeasuredAgreement repeats
 * the measurement in the test process, TotalLine turns the result into the line the tool should
 * print, and MissLines picks the listed misses out of the report. Two modules with a change of
 * speed pin down where and how misses are listed, and the last test covers refused input and wrong
 * arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "converter/source_mod.h"
#include "playback/core_player.h"
#include "playback/mod_timeline.h"
#include "playback/note_agreement.h"
#include "playback/song_image.h"
#include "support/mod_builder.h"
#include "support/tool_song.h"

namespace
{
    using TestSupport::ToolSong;

    // The note agreement as the timing work measures it: libopenmpt's timeline of the module
    // once through against the song's own-core frames over as many ticks.
    Playback::NoteAgreement MeasuredAgreement(const std::vector<unsigned char>& inModule, const ToolSong& inSong, int inLeftOut, int inTranspose)
    {
        const std::optional<Playback::ModTimeline> timeline = Playback::ModTimeline::Play(inModule, 30075);
        EXPECT_TRUE(timeline.has_value());
        // Both optionals are dereferenced unchecked, so the song must have been converted before
        // this is called; the tests with their own song assert that first.
        const Playback::SongImage image = *Playback::SongImage::FromPrgFile(inSong.SongPath());
        // One update is played per module tick, so tick n of the source is held against frame n of
        // the song.
        const Playback::PlaybackRun run = Playback::PlayInCore(image, *Playback::ReadDriverEntryPoints(image), timeline->GetTicks().size());
        EXPECT_TRUE(run.Completed()) << run.m_Failure;
        return Playback::MeasureNoteAgreement(timeline->GetNoteOns(), run.m_Frames, Playback::VoicesLeavingOut(inLeftOut), inTranspose,
                                              Converter::SourceMod::HighestNote);
    }

    // Must match the tool's wording and spacing character for character, since the tests search
    // the report for the whole line. With 9 of 32 notes agreeing, the share is 28.125 and prints
    // as 28.1%.
    std::string TotalLine(const Playback::NoteAgreement& inAgreement)
    {
        char share[32];
        std::snprintf(share, sizeof(share), "%.1f%%", 100.0 * inAgreement.Share());
        return "  Total:     " + std::to_string(inAgreement.m_Agreeing) + " of " + std::to_string(inAgreement.m_SourceNoteOns) + " note-ons (" + share + ")\n";
    }

    // Keeps the lines that begin with the prefix: rfind with position 0 can match only at the
    // start, so the same words further into a line do not count.
    std::vector<std::string> MissLines(const std::string& inReport)
    {
        std::vector<std::string> lines;
        std::istringstream stream(inReport);
        for (std::string line; std::getline(stream, line);)
        {
            if (line.rfind("  position ", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    TEST(CompareVerb, DemoModuleReportsTheMeasuredAgreement)
    {
        const std::vector<unsigned char> module = ToolSong::Example("demo.mod");
        const TestSupport::ProgramOutcome outcome = TestSupport::DemoModSong().Run({"compare", "demo.mod", "song.qmr"});
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        const Playback::NoteAgreement agreement = MeasuredAgreement(module, TestSupport::DemoModSong(), 4, 0);
        // Guards against an empty measurement, which would let the comparisons below hold without
        // showing anything.
        ASSERT_GT(agreement.m_SourceNoteOns, 40u);
        EXPECT_NE(outcome.m_Output.find(TotalLine(agreement)), std::string::npos) << outcome.m_Output;
        EXPECT_NE(outcome.m_Output.find("  Channel 4: left out\n"), std::string::npos);
        // Every miss has its own line only while there are no more than 20, the number at which
        // the list stops.
        EXPECT_EQ(MissLines(outcome.m_Output).size(), agreement.m_SourceNoteOns - agreement.m_Agreeing);
    }

    TEST(CompareVerb, LeftOutChannelAndTranspositionReadBackOrGiven)
    {
        const std::vector<unsigned char> module = ToolSong::Example("demo.mod");
        const ToolSong song(module, "demo.mod", {"/l:2", "/t:12"});
        ASSERT_TRUE(song.IsConverted());
        // The reference is measured with the same channel and transposition that the conversion
        // was given, so both runs below must report this very total.
        const std::string total = TotalLine(MeasuredAgreement(module, song, 2, 12));

        // Without options the tool has to work out both settings from the song's notes, and it
        // says so in the report.
        const TestSupport::ProgramOutcome readBack = song.Run({"compare", "demo.mod", "song.qmr"});
        ASSERT_EQ(readBack.m_ExitStatus, 0) << readBack.m_Errors;
        EXPECT_NE(readBack.m_Output.find("Left out channel 2 (read back from the song's notes), transposition 12 (read back from the song's notes).\n"),
                  std::string::npos) << readBack.m_Output;
        EXPECT_NE(readBack.m_Output.find(total), std::string::npos) << readBack.m_Output;

        // Covers both ways of giving a value, as a separate argument and after an equals sign.
        // Values that are given lose the "read back" remark.
        const TestSupport::ProgramOutcome given = song.Run({"compare", "--left-out", "2", "--transpose=12", "demo.mod", "song.qmr"});
        ASSERT_EQ(given.m_ExitStatus, 0) << given.m_Errors;
        EXPECT_NE(given.m_Output.find("Left out channel 2, transposition 12.\n"), std::string::npos) << given.m_Output;
        EXPECT_NE(given.m_Output.find(total), std::string::npos);

        // Told the wrong channel, the measure finds the song playing fewer of the source's notes.
        const TestSupport::ProgramOutcome wrong = song.Run({"compare", "--left-out", "4", "--transpose", "12", "demo.mod", "song.qmr"});
        EXPECT_EQ(wrong.m_Output.find(total), std::string::npos);
    }

    // The module's speed change is dropped: every note from row 18 (tick 60) on is missed.
    TEST(CompareVerb, ListsTheFirstTwentyMissesWithTheirPlaces)
    {
        const ToolSong song(TestSupport::DroppedSpeedModule(), "speeds.mod");
        ASSERT_TRUE(song.IsConverted());

        const TestSupport::ProgramOutcome outcome = song.Run({"compare", "speeds.mod", "song.qmr"});
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        const std::vector<std::string> misses = MissLines(outcome.m_Output);
        // The module has 32 notes, of which the nine on rows 0 to 16 agree. That leaves 23 misses,
        // so the list is cut at 20 and three go unlisted.
        ASSERT_EQ(misses.size(), 20u) << outcome.m_Output;
        EXPECT_EQ(misses[0].rfind("  position   0, row 18, channel 1, frame    60: ", 0), 0u) << misses[0];
        // Two rows further on is 12 ticks later, since the source plays these rows at 6 ticks
        // each.
        EXPECT_EQ(misses[1].rfind("  position   0, row 20, channel 1, frame    72: ", 0), 0u) << misses[1];
        // The notes of rows 0 to 16 agree.
        EXPECT_NE(outcome.m_Output.find("  Channel 1: 9 of 32 note-ons (28.1%)\n"), std::string::npos) << outcome.m_Output;
    }

    // One note, C-1, every two rows of channel 1 at speed 3, speed 4 from row 16; channel 2
    // plays nothing. The plain conversion keeps speed 3, so the song's row 18 comes on frame 54
    // where ProTracker's comes on tick 56 (16 * 3 + 2 * 4).
    TEST(CompareVerb, MissesSayWhereTheSongOpenedItsGate)
    {
        TestSupport::ModBuilder module;
        module.SetSampleName(1, "lead");
        for (int row = 0; row < 64; row += 2)
            module.SetNote(0, row, 0, 13, 1);
        // The speed effects sit on channel index 1, which the report calls channel 2. They set the
        // tempo for the whole module without adding a note, hence the "no note-ons" expected for
        // that channel.
        module.SetEffect(0, 0, 1, 0xF, 0x03).SetEffect(0, 16, 1, 0xF, 0x04);
        const ToolSong song(module.Build(), "held.mod");
        ASSERT_TRUE(song.IsConverted());

        const TestSupport::ProgramOutcome outcome = song.Run({"compare", "held.mod", "song.qmr"});
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        EXPECT_NE(outcome.m_Output.find("  Channel 2: no note-ons\n"), std::string::npos) << outcome.m_Output;
        const std::vector<std::string> misses = MissLines(outcome.m_Output);
        ASSERT_FALSE(misses.empty()) << outcome.m_Output;
        // Both notes are C-1, so this miss is one of time and not of pitch: the song opened its
        // gate at 18 * 3 = 54, two frames before the source's tick 56.
        EXPECT_EQ(misses[0], "  position   0, row 18, channel 1, frame    56: C-1 / C-1 (gate-on at frame 54)") << outcome.m_Output;
    }

    TEST(CompareVerb, SourceProblems)
    {
        const TestSupport::ToolSong& song = TestSupport::DemoModSong();
        // The files go into the directory of the shared demo song, so the names must not clash
        // with demo.mod or song.qmr.
        song.Directory().WriteFile("notes.txt", std::string("not a module at all\n"));
        // One byte over 8 MiB.
        song.Directory().WriteFile("huge.mod", std::vector<unsigned char>(8 * 1024 * 1024 + 1, 0));
        // The converter refuses both, so no song comes from them; libopenmpt plays a cut-off
        // module (and whole XM modules) all the same.
        song.Directory().WriteFile("tune.xm", std::string("Extended Module: tune") + std::string(400, '\0'));
        const std::vector<unsigned char> demo = ToolSong::Example("demo.mod");
        // The first 1084 bytes of a MOD hold the header with its signature, so 1500 bytes are
        // still recognised as a module and the error speaks of damage, not of a wrong format.
        song.Directory().WriteFile("cut.mod", std::vector<unsigned char>(demo.begin(), demo.begin() + 1500));
        const struct
        {
            std::vector<std::string> m_Arguments;
            int m_Status;
            std::string m_Errors;
        } cases[] = {
            {{"compare", "missing.mod", "song.qmr"}, 1, "ERROR: Could not read \"missing.mod\".\n"},
            {{"compare", "notes.txt", "song.qmr"}, 1, "ERROR: \"notes.txt\" is not a 4-channel MOD module.\n"},
            {{"compare", "tune.xm", "song.qmr"}, 1, "ERROR: \"tune.xm\" is not a 4-channel MOD module.\n"},
            {{"compare", "cut.mod", "song.qmr"}, 1, "ERROR: \"cut.mod\" is a truncated or damaged MOD module.\n"},
            {{"roll", "--source", "cut.mod", "song.qmr", "out.png"}, 1, "ERROR: \"cut.mod\" is a truncated or damaged MOD module.\n"},
            {{"compare", "huge.mod", "song.qmr"}, 1, "ERROR: \"huge.mod\" is larger than a MOD module can be.\n"},
            {{"compare", "demo.mod", "missing.qmr"}, 1, "ERROR: Could not read \"missing.qmr\".\n"},
            {{"compare", "--left-out", "5", "demo.mod", "song.qmr"}, 2, "QMRTool compare: --left-out takes a channel from 1 to 4\n"},
            {{"compare", "--transpose", "129", "demo.mod", "song.qmr"}, 2, "QMRTool compare: --transpose takes half steps from 0 to 128\n"},
            {{"compare", "song.qmr"}, 2, "QMRTool compare: missing file name\n"},
        };
        // Status 1 stands for files that cannot be used and status 2 for a wrong command line.
        for (const auto& testCase : cases)
        {
            const TestSupport::ProgramOutcome outcome = song.Run(testCase.m_Arguments);
            EXPECT_EQ(outcome.m_ExitStatus, testCase.m_Status) << testCase.m_Errors;
            // Only the first error line is compared, so more text may follow it. Without any
            // newline, npos + 1 wraps to 0 and the empty string fails the comparison.
            EXPECT_EQ(outcome.m_Errors.substr(0, outcome.m_Errors.find('\n') + 1), testCase.m_Errors);
        }
        const std::vector<std::string> names = song.Directory().ListNames();
        // The refused roll above names out.png as its output and must not leave it behind.
        EXPECT_EQ(std::count(names.begin(), names.end(), "out.png"), 0);
    }
}
