/*
 * Runs the converter on composed modules and compares its printed text, exit status and files with
 * what is expected. ModBuilder makes the module bytes and ModConversion runs them, giving access
 * to both output streams and to the tables, order lists and sequences of the saved song. The
 * expected standard output is put together from shared pieces in the order they are printed:
 * start, channel choice, transposition, report and save. Two parameterized suites cover the first
 * speed command and damaged or oversized modules; the remaining tests cover options, effect
 * warnings, size limits and the demo module.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/mod_builder.h"
#include "support/mod_conversion.h"
#include "support/program_run.h"
#include "support/temp_directory.h"

// What a MOD conversion prints, how it ends, and what it does with damaged modules.
namespace
{
    using TestSupport::ModBuilder;
    using TestSupport::ModConversion;
    using Row = std::vector<unsigned char>;

    // The hint about the switch belongs to leaving out channel 4, and is printed even when /l:4
    // was given explicitly.
    const std::string DefaultChannels =
        "Ignoring MOD channel [4] thus converting [1][2][3] to QMR.\n"
        "Use the /l:<number> switch if you want to ignore a different channel.\n";
    const std::string NotTransposed = "The notes will not be transposed; use the /t:<number> switch to do that.\n";

    std::string Start()
    {
        return "  MOD format detected.\n\nConverting to \"" + ModConversion::DriverName() + "\" now.\n";
    }

    // inCommands must bring a space after each command, as in "Cxx ", since the report ends its
    // list that way; it is empty when no effects are used.
    std::string Report(const std::string& inCommands, int inPatterns, int inCommandRows, int inSequences)
    {
        return "\n  MOD commands used:      " + inCommands + "\n  MOD patterns found:     " + std::to_string(inPatterns) +
               "\n\n  QMR commands created:   " + std::to_string(inCommandRows) + "\n  QMR sequences created:  " + std::to_string(inSequences) + "\n";
    }

    const std::string Saved = "\nSaved \"song.qmr\" file.\n";

    TEST(ModRun, DefaultOptionsPrintTheSetUpTheReportAndTheSave)
    {
        ModBuilder module;
        // The three kept channels hold different notes and so give three sequences. The note in
        // channel index 3, printed as channel [4], adds none.
        module.SetNote(0, 0, 0, 37, 1).SetNote(0, 0, 1, 38, 2).SetNote(0, 0, 2, 39, 3).SetNote(0, 0, 3, 40, 4);
        const ModConversion run(module.Build());

        EXPECT_EQ(run.Output(), Start() + DefaultChannels + NotTransposed + Report("", 1, 2, 3) + Saved);
        EXPECT_EQ(run.Errors(), "");
        EXPECT_EQ(run.ExitStatus(), 0);
        EXPECT_TRUE(run.HasSongFile());
    }

    TEST(ModRun, OptionsNameTheChannelsAndTheTransposition)
    {
        // Switches work with a slash or a dash, and the number may carry a plus sign. A
        // transposition of 0 prints the same line as no switch at all.
        const struct
        {
            std::vector<std::string> m_Options;
            std::string m_Lines;
        } cases[] = {
            { { "/l:1" }, "Ignoring MOD channel [1] thus converting [2][3][4] to QMR.\n" + NotTransposed },
            { { "-l:2", "/t:5" }, "Ignoring MOD channel [2] thus converting [1][3][4] to QMR.\nThe notes will be transposed +5 halfsteps in the QMR version.\n" },
            { { "/l:3", "/t:0" }, "Ignoring MOD channel [3] thus converting [1][2][4] to QMR.\n" + NotTransposed },
            { { "/l:4", "-t:128" }, DefaultChannels + "The notes will be transposed +128 halfsteps in the QMR version.\n" },
            { { "/t:+7" }, DefaultChannels + "The notes will be transposed +7 halfsteps in the QMR version.\n" },
        };
        for (const auto& c : cases)
        {
            const ModConversion run(ModBuilder().Build(), c.m_Options);
            // The three kept channels are empty and share a single sequence, while two command
            // rows are reported even though no effect is used.
            EXPECT_EQ(run.Output(), Start() + c.m_Lines + Report("", 1, 2, 1) + Saved) << c.m_Options[0];
            EXPECT_EQ(run.ExitStatus(), 0);
        }
    }

    TEST(ModRun, RosterListsTheEffectsOfTheKeptChannelsSorted)
    {
        ModBuilder module;
        module.SetEffect(0, 0, 0, 0x3, 0x01).SetEffect(0, 1, 0, 0x1, 0x02).SetEffect(0, 2, 1, 0x0, 0x37);
        module.SetEffect(0, 3, 3, 0xa, 0x01);  // left out: neither listed nor warned about
        module.SetEffect(0, 4, 2, 0xc, 0x00);
        const ModConversion run(module.Build());

        EXPECT_EQ(run.Output(), Start() + DefaultChannels + NotTransposed + Report("0xy 1xx 3xx Cxx ", 1, 5, 3) + Saved);
        EXPECT_EQ(run.Errors(), "");
    }

    TEST(ModRun, DroppedEffectsAreWarnedAboutOnceEach)
    {
        ModBuilder module;
        // Effects 5, 7 and E come twice, to show that the second one stays silent. The row modulo
        // 3 spreads them over the kept channels only.
        const unsigned int effects[] = { 0x7, 0x5, 0x6, 0x7, 0x8, 0x9, 0xa, 0xe, 0x5, 0xe };
        for (int row = 0; row < 10; ++row)
            module.SetEffect(0, row, row % 3, effects[row], 0x12);
        // F20 and FFF fall under one warning for the BPM range, while F00 has its own; the second
        // F00 must add nothing.
        module.SetEffect(0, 10, 0, 0xf, 0x00).SetEffect(0, 11, 1, 0xf, 0x20).SetEffect(0, 12, 2, 0xf, 0xff).SetEffect(0, 13, 0, 0xf, 0x00);
        const ModConversion run(module.Build());

        // The warnings follow the tracks and not the rows: channel 0 gives 7, A, E and F00,
        // channel 1 then adds 5, 8 and F20, and channel 2 adds 6 and 9. The E in channel 1 and the
        // 5 in channel 2 were already reported.
        EXPECT_EQ(run.Errors(),
                  "WARNING: MOD command 7xy (Tremolo) is not supported by the converter.\n"
                  "WARNING: MOD command Axx (Volume slide) is not supported by the converter.\n"
                  "WARNING: MOD command E#x (Extended command) is not supported by the converter.\n"
                  "WARNING: MOD command F00 (Stop playback) is not supported by the converter.\n"
                  "WARNING: MOD command 5xy (Portamento + Volume slide) is not supported by the converter.\n"
                  "WARNING: MOD command 8xx (Set panning position) is not supported by the converter.\n"
                  "WARNING: MOD command F20-FFF (BPM tempo) is not supported by the converter.\n"
                  "WARNING: MOD command 6xy (Vibrato + Volume slide) is not supported by the converter.\n"
                  "WARNING: MOD command 9xx (Set sample offset) is not supported by the converter.\n");
        // The roster lists dropped effects as well, sorted by command number, and joins F00, F20
        // and FFF into one Fxx.
        EXPECT_NE(run.Output().find("  MOD commands used:      5xy 6xy 7xy 8xx 9xx Axy Exy Fxx \n"), std::string::npos) << run.Output();
        EXPECT_EQ(run.ExitStatus(), 0);
    }

    TEST(ModRun, MessagesOfBothStreamsComeInTheOrderTheyAreMade)
    {
        // Row 0: a speed the driver has no command for, taken as the first speed; row 1: a break
        // in channel 3; channel 2 (the second track) holds a dropped volume slide.
        ModBuilder module;
        module.SetSong({ 0, 0 }).SetEffect(0, 0, 0, 0xf, 0x06).SetEffect(0, 0, 1, 0xa, 0x01).SetEffect(0, 1, 2, 0xd, 0x00);
        const TestSupport::TempDirectory work;
        std::filesystem::create_directories(work.PathOf("drivers"));
        // The program is started directly here and not through ModConversion, so the test has to
        // put the driver into the working directory itself.
        std::filesystem::copy_file(std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg", work.PathOf("drivers/qmrdriver11_00.prg"));
        work.WriteFile("song.mod", module.Build());

        const TestSupport::ProgramOutcome outcome =
            TestSupport::RunProgram("/bin/sh", { "-c", "exec \"$0\" song.mod 2>&1", QMR_CONVERTER_PATH }, work.GetPath());
        const std::string banner = "Converts other source files to QMR for use by Quenmar.\n\n";
        const std::size_t start = outcome.m_Output.find(banner);
        ASSERT_NE(start, std::string::npos) << outcome.m_Output;

        // The comparison starts behind the banner, so text printed before it does not matter.
        EXPECT_EQ(outcome.m_Output.substr(start + banner.size()),
                  Start() + DefaultChannels + NotTransposed +
                  "WARNING: This driver does not have a \"Tempo\" command.\n"
                  "First MOD speed 6 command set as speed 5 in the \"Tempo\" table.\n"
                  "NOTE: The Bxx and Dxx commands only cut their sequence shorter in QMR.\n"
                  "WARNING: MOD command Axx (Volume slide) is not supported by the converter.\n" +
                  Report("Axy Dxx Fxx ", 1, 2, 6) + Saved);
        EXPECT_EQ(outcome.m_ExitStatus, 0);
    }

    struct SpeedCase
    {
        const char* m_Name;
        std::vector<int> m_Song;
        // pattern, row, channel, parameter of each F command
        std::vector<std::array<int, 4>> m_Commands;
        // Holds the MOD speed as stored in the command; the line printed and the tempo table both
        // use one less, so 6 becomes 5.
        int m_TakenSpeed;  // 0: no first speed
    };

    // GoogleTest finds this overload through the namespace of SpeedCase, so it has to stay beside
    // the type. Without it a failing case would be printed as raw bytes.
    void PrintTo(const SpeedCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class FirstSpeedTest : public testing::TestWithParam<SpeedCase>
    {
    };

    TEST_P(FirstSpeedTest, SetsTheTempoTableOnce)
    {
        const SpeedCase& c = GetParam();
        ModBuilder module;
        module.SetSong(c.m_Song);
        for (const auto& command : c.m_Commands)
            module.SetEffect(command[0], command[1], command[2], 0xf, static_cast<unsigned int>(command[3]));
        const ModConversion run(module.Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        // A case without a first speed expects no line at all; the empty string then reduces the
        // check below to the set-up text.
        const std::string line = c.m_TakenSpeed == 0 ? std::string() :
            "First MOD speed " + std::to_string(c.m_TakenSpeed) + " command set as speed " + std::to_string(c.m_TakenSpeed - 1) + " in the \"Tempo\" table.\n";
        const std::string output = run.Output();
        const std::string setUp = Start() + DefaultChannels + NotTransposed;
        EXPECT_EQ(output.substr(0, setUp.size() + line.size()), setUp + line);
        // Searching on behind the expected line shows that no second speed is announced.
        EXPECT_EQ(output.find("First MOD speed", setUp.size() + line.size()), std::string::npos) << output;
        // Without a first speed the tempo table holds 5.
        EXPECT_EQ(run.Table(7).m_Bytes.at(0), c.m_TakenSpeed == 0 ? 5 : c.m_TakenSpeed - 1);
        EXPECT_NE(output.find("  MOD commands used:      Fxx \n"), std::string::npos) << output;
    }

    // The first speed is looked for in the first row of the pattern at position 0, across all four
    // channels from the lowest up, including the one left out. Parameters from 0x20 are tempos and
    // are passed over, so 0x1f in channel 2 is taken after 0x20 in channel 0. With the order 1, 0
    // the speed 2 of pattern 1 wins over the 8 of pattern 0.
    INSTANTIATE_TEST_SUITE_P(Speeds, FirstSpeedTest,
        testing::Values(
            SpeedCase { "OnTheFirstRow", { 0 }, { { 0, 0, 1, 6 } }, 6 },
            SpeedCase { "InTheLeftOutChannel", { 0 }, { { 0, 0, 3, 3 } }, 3 },
            SpeedCase { "FirstOfTwoOnTheRow", { 0 }, { { 0, 0, 1, 4 }, { 0, 0, 2, 9 } }, 4 },
            SpeedCase { "AfterATempoOnTheRow", { 0 }, { { 0, 0, 0, 0x20 }, { 0, 0, 2, 0x1f } }, 0x1f },
            SpeedCase { "OfThePatternAtPositionZero", { 1, 0 }, { { 1, 0, 0, 2 }, { 0, 0, 0, 8 } }, 2 },
            SpeedCase { "NotOnALaterRow", { 0 }, { { 0, 1, 0, 3 } }, 0 },
            SpeedCase { "NotAtALaterPosition", { 1, 0 }, { { 0, 0, 0, 3 } }, 0 }),
        [](const testing::TestParamInfo<SpeedCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    TEST(ModRun, SpeedCommandsWarnOnceThatTheDriverHasNoTempoCommand)
    {
        ModBuilder module;
        // The command on row 0 becomes the first speed and the two later ones do not, but together
        // they cause a single warning.
        module.SetEffect(0, 0, 0, 0xf, 0x06).SetEffect(0, 8, 1, 0xf, 0x03).SetEffect(0, 9, 0, 0xf, 0x04);
        const ModConversion run(module.Build());

        EXPECT_EQ(run.Errors(), "WARNING: This driver does not have a \"Tempo\" command.\n");
        EXPECT_EQ(run.ExitStatus(), 0);
    }

    // Damaged or oversized modules: what the run prints on standard error and whether a song file is written.
    struct DamageCase
    {
        const char* m_Name;
        int m_SongLength;
        int m_LargestPattern;
        // Counted from the end of the file, so 1 damages the last pattern and 1024 removes a whole
        // one.
        std::size_t m_MissingBytes;
        std::string m_Errors;
        int m_ExitStatus;
    };

    void PrintTo(const DamageCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class DamagedModuleTest : public testing::TestWithParam<DamageCase>
    {
    };

    TEST_P(DamagedModuleTest, IsRefusedOrConvertedWithAWarning)
    {
        const DamageCase& c = GetParam();
        ModBuilder module;
        module.SetSongLength(c.m_SongLength);
        // The entries run from 0 to the largest pattern and start again, which fills all 128
        // positions with patterns that the module contains.
        for (int position = 0; position < 128; ++position)
            module.SetOrderEntry(position, position % (c.m_LargestPattern + 1));
        // With a largest pattern of 255 the loop only gets to 127, so the last position has to
        // name it; otherwise the module would be built with fewer patterns.
        module.SetOrderEntry(127, c.m_LargestPattern);
        std::vector<unsigned char> bytes = module.Build();
        bytes.resize(bytes.size() - c.m_MissingBytes);
        const ModConversion run(bytes);

        EXPECT_EQ(run.Errors(), c.m_Errors);
        EXPECT_EQ(run.ExitStatus(), c.m_ExitStatus);
        if (c.m_ExitStatus != 0)
        {
            // A refused module must leave nothing behind but the source file.
            EXPECT_EQ(run.Files(), std::vector<std::string>{ "song.mod" });
            return;
        }
        ASSERT_TRUE(run.HasSongFile());
        const int positions = std::min(c.m_SongLength, 128);
        // An order list has one entry for each converted position and one end entry: a song length
        // of 200 is limited to 128 and gives 129 entries.
        EXPECT_EQ(run.OrderList(0).size(), static_cast<std::size_t>(positions + 1));
        EXPECT_NE(run.Output().find("  MOD patterns found:     " + std::to_string(c.m_LargestPattern + 1) + "\n"), std::string::npos) << run.Output();
    }

    const std::string Truncated = "\nERROR: The source file is truncated or damaged.\n";
    const std::string TooLong = "WARNING: MOD song length 200 is above 128; converting the first 128 positions.\n";

    // The last case shows that the length warning comes before the check for missing data, so both
    // messages appear.
    INSTANTIATE_TEST_SUITE_P(Modules, DamagedModuleTest,
        testing::Values(
            DamageCase { "LastPatternCutShort", 3, 2, 1, Truncated, 1 },
            DamageCase { "NoPatternsAtAll", 3, 0, 1024, Truncated, 1 },
            DamageCase { "OrderEntriesAbove63", 100, 70, 0, "", 0 },
            DamageCase { "AllPatternNumbers", 128, 255, 0, "", 0 },
            DamageCase { "SongLongerThanTheOrderTable", 200, 3, 0, TooLong, 0 },
            DamageCase { "LongSongAndCutShort", 200, 3, 100, TooLong + Truncated, 1 }),
        [](const testing::TestParamInfo<DamageCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    TEST(ModRun, ASongWithoutPositionsMakesNoSequences)
    {
        // The pattern holds a note, but with a song length of 0 no position plays it. It still
        // counts as a pattern found, though no sequence is made from it.
        const ModConversion run(ModBuilder().SetSongLength(0).SetNote(0, 0, 0, 37, 1).Build());
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();

        EXPECT_EQ(run.Output(), Start() + DefaultChannels + NotTransposed + Report("", 1, 2, 0) + Saved);
        // Each track still gets a playable entry, pointing to sequence 0, in front of its end
        // entry.
        for (int track = 0; track < 3; ++track)
            EXPECT_EQ(run.OrderList(track), (std::vector<ModConversion::Entry>{ { 0xa0, 0x00 }, { 0xff, 0x00 } }));
        EXPECT_EQ(run.Table(0).m_UsedRowCount, 0);
    }

    // Sequence n holds one note in row n of each channel, so that no two sequences are equal.
    ModBuilder DistinctSequences(int inPatternCount)
    {
        // The pattern number is also used as the row of its notes, so inPatternCount must not
        // exceed the 64 rows of a pattern.
        ModBuilder module;
        std::vector<int> song;
        for (int pattern = 0; pattern < inPatternCount; ++pattern)
        {
            song.push_back(pattern);
            for (int channel = 0; channel < 3; ++channel)
                module.SetNote(pattern, pattern, channel, 30 + channel, 1);
        }
        return module.SetSong(song);
    }

    TEST(ModRun, ASongOf126SequencesFits)
    {
        // Each pattern gives one sequence for each of the three kept channels: 42 * 3 = 126.
        const ModConversion run(DistinctSequences(42).Build());
        EXPECT_EQ(run.ExitStatus(), 0) << run.Errors();
        EXPECT_NE(run.Output().find("  QMR sequences created:  126\n"), std::string::npos) << run.Output();
        ASSERT_TRUE(run.HasSongFile());
        // The last position of the last track points to number 126 when 126 sequences exist, so
        // numbering starts at 1.
        EXPECT_EQ(run.OrderList(2).at(41), (ModConversion::Entry{ 0xa0, 126 }));
    }

    TEST(ModRun, TheSequenceAfter126StopsTheRun)
    {
        // 43 patterns would need 129 sequences, and the run stops at the 127th. The set-up text
        // has been printed by then, but neither report nor save line follows and no song file
        // appears.
        const ModConversion run(DistinctSequences(43).Build());
        EXPECT_EQ(run.Errors(), "\nERROR: Song is too complex; exceeded the 127 available sequences for Quenmar.\n");
        EXPECT_EQ(run.ExitStatus(), 1);
        EXPECT_EQ(run.Output(), Start() + DefaultChannels + NotTransposed);
        EXPECT_EQ(run.Files(), std::vector<std::string>{ "song.mod" });
    }

    TEST(ModRun, AFullCommandTableStopsTheRun)
    {
        ModBuilder module;
        // The 63 slides differ in their parameter, so each needs a row of its own. With the two
        // rows reported even for an empty module that makes 65, one more than the table holds.
        for (int row = 0; row < 63; ++row)
            module.SetEffect(0, row, row % 3, 0x1, static_cast<unsigned int>(row + 1));
        const ModConversion run(module.Build());

        EXPECT_EQ(run.ExitStatus(), 1);
        EXPECT_EQ(run.Errors(), "\nSong is too complex; exceeded the 64 rows available in the \"" + ModConversion::DriverTableName(1) + "\" table.\n");
        EXPECT_EQ(run.Files(), std::vector<std::string>{ "song.mod" });
    }

    TEST(ModRun, TheDemoModuleIsWhatItsScriptComposes)
    {
        const TestSupport::TempDirectory work;
        const std::string fresh = work.PathOf("demo.mod");
        // The script writes a new module that must equal the stored example byte for byte, so a
        // change to either has to be carried over to the other. The test needs python3 on the
        // path.
        const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram("/usr/bin/env", { "python3", std::string(QMR_SOURCE_DIR) + "/scripts/make_demo_mod.py", fresh });
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        EXPECT_EQ(TestSupport::ReadWholeFile(fresh), TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/examples/demo.mod"));
    }

    TEST(ModRun, TheDemoModuleConverts)
    {
        const ModConversion run(TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/examples/demo.mod"));
        ASSERT_EQ(run.ExitStatus(), 0) << run.Errors();
        ASSERT_TRUE(run.HasSongFile());

        // The stop at exactly these two warnings means that a new unsupported effect in the demo
        // module would fail here.
        EXPECT_EQ(run.Errors(),
                  "WARNING: This driver does not have a \"Tempo\" command.\n"
                  "WARNING: MOD command Axx (Volume slide) is not supported by the converter.\n");
        const std::string output = run.Output();
        const std::string setUp = Start() + DefaultChannels + NotTransposed;
        EXPECT_EQ(output.substr(0, setUp.size()), setUp);
        EXPECT_NE(output.find("First MOD speed 5 command set as speed 4 in the \"Tempo\" table.\n"), std::string::npos) << output;
        EXPECT_NE(output.find("NOTE: The Bxx and Dxx commands only cut their sequence shorter in QMR.\n"), std::string::npos) << output;
        EXPECT_NE(output.find("  MOD commands used:      0xy 1xx 2xx 3xx 4xy Axy Cxx Fxx \n  MOD patterns found:     3\n"), std::string::npos) << output;
        EXPECT_EQ(run.Table(7).m_Bytes.at(0), 4);
        // Four positions and the end entry.
        EXPECT_EQ(run.OrderList(0).size(), 5u);
        // The second byte of an order entry is the sequence number. The sequence at the last
        // position has 32 rows instead of 64, so it is cut to half a pattern.
        EXPECT_EQ(run.Sequence(run.OrderList(0).at(3)[1]).size(), 32u);
    }
}
