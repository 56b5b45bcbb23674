/*
 * Runs the tool as a user would from a command line and checks its exit status and its texts on
 * standard output and standard error. Tables of arguments and expected results drive the usage and
 * failure tests, with one run per row. The runs go through the demo module's song, so they share
 * its directory and its song.qmr. For this reason the failure test compares the directory and the
 * song with their state before the runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/checked_run.h"
#include "support/tool_song.h"

namespace
{
    using TestSupport::DemoModSong;

    // Exit statuses as the tool's help promises them: 0 success, 1 failure, 2 usage.
    TEST(QMRToolMain, UsageAndHelp)
    {
        // Usage errors end with status 2 even though song.qmr exists, so they come from the
        // arguments and not from reading a file. The rows with 0 and 601 seconds lie just outside
        // the accepted range of 1 to 600. In the --title row the option stands last, so no value
        // follows it.
        const struct
        {
            std::vector<std::string> m_Arguments;
            int m_Status;
            std::string m_OutputStart;  // of standard output, or of standard error when empty
            std::string m_ErrorsStart;
        } cases[] = {
            {{}, 2, "", "Usage: QMRTool <verb>"},
            {{"--help"}, 0, "Usage: QMRTool <verb>", ""},
            {{"play"}, 2, "", "QMRTool: unknown verb \"play\""},
            {{"info", "--help"}, 0, "Usage: QMRTool info [--json] SONG.qmr", ""},
            {{"sid", "--help"}, 0, "Usage: QMRTool sid [options] SONG.qmr [OUT.sid]", ""},
            {{"wav", "--help"}, 0, "Usage: QMRTool wav [options] SONG.qmr [OUT.wav]", ""},
            {{"roll", "--help"}, 0, "Usage: QMRTool roll [options] SONG.qmr OUT.png", ""},
            {{"compare", "--help"}, 0, "Usage: QMRTool compare [options] SOURCE.mod SONG.qmr", ""},
            {{"info"}, 2, "", "QMRTool info: missing file name"},
            {{"info", "a.qmr", "b.qmr"}, 2, "", "QMRTool info: too many file names"},
            {{"info", "--colour", "song.qmr"}, 2, "", "QMRTool info: unknown option --colour"},
            {{"info", "--json=yes", "song.qmr"}, 2, "", "QMRTool info: --json takes no value"},
            {{"sid", "song.qmr", "--title"}, 2, "", "QMRTool sid: --title needs a value"},
            {{"sid", "--model", "6502", "song.qmr"}, 2, "", "QMRTool sid: --model takes 6581 or 8580"},
            {{"wav", "--seconds", "0", "song.qmr"}, 2, "", "QMRTool wav: --seconds takes a whole number from 1 to 600"},
            {{"wav", "--seconds", "601", "song.qmr"}, 2, "", "QMRTool wav: --seconds takes"},
            {{"wav", "--seconds", "2.5", "song.qmr"}, 2, "", "QMRTool wav: --seconds takes"},
            {{"wav", "--rate", "100", "song.qmr"}, 2, "", "QMRTool wav: --rate takes a sample rate from 8000 to 192000"},
            {{"roll", "song.qmr"}, 2, "", "QMRTool roll: missing file name"},
        };
        for (const auto& testCase : cases)
        {
            const TestSupport::ProgramOutcome outcome = DemoModSong().Run(testCase.m_Arguments);
            // Names the row in failure messages. The row without arguments has no element 0 to
            // read, hence the separate text.
            const std::string shown = testCase.m_Arguments.empty() ? "(none)" : testCase.m_Arguments[0] + " ...";
            EXPECT_EQ(outcome.m_ExitStatus, testCase.m_Status) << shown;
            if (!testCase.m_OutputStart.empty())
            {
                // rfind with position 0 can match only at the very start, so this is a prefix
                // test: the text may go on after the expected words.
                EXPECT_EQ(outcome.m_Output.rfind(testCase.m_OutputStart, 0), 0u) << shown << ": " << outcome.m_Output;
            }
            if (!testCase.m_ErrorsStart.empty())
            {
                EXPECT_EQ(outcome.m_Errors.rfind(testCase.m_ErrorsStart, 0), 0u) << shown << ": " << outcome.m_Errors;
            }
        }
    }

    TEST(QMRToolMain, ToolHelpListsEveryVerb)
    {
        const TestSupport::ProgramOutcome outcome = TestSupport::RunTool({"--help"}, DemoModSong().Directory().GetPath());
        // The line break and two spaces before each name tie the match to the start of an indented
        // line, so a verb mentioned within a sentence does not count.
        for (const std::string verb : {"\n  info ", "\n  sid ", "\n  wav ", "\n  roll ", "\n  compare "})
            EXPECT_NE(outcome.m_Output.find(verb), std::string::npos) << verb;
    }

    TEST(QMRToolMain, FailuresPrintOneErrorLineAndWriteNothing)
    {
        // Kept because two rows name the song itself as output, once spelled "./song.qmr". The
        // listing of names below would not show a song overwritten in place.
        const std::vector<unsigned char> song = TestSupport::ReadWholeFile(DemoModSong().SongPath());
        const struct
        {
            std::vector<std::string> m_Arguments;
            std::string m_Error;
        } cases[] = {
            {{"info", "missing.qmr"}, "ERROR: Could not read \"missing.qmr\".\n"},
            {{"roll", ".", "out.png"}, "ERROR: Could not read \".\".\n"},
            {{"sid", "song.qmr", "song.qmr"}, "ERROR: The output \"song.qmr\" would overwrite the song file.\n"},
            {{"sid", "song.qmr", "./song.qmr"}, "ERROR: The output \"./song.qmr\" would overwrite the song file.\n"},
            {{"wav", "--seconds", "1", "song.qmr", "no/such/folder/out.wav"}, "ERROR: Could not write \"no/such/folder/out.wav\".\n"},
        };
        for (const auto& testCase : cases)
        {
            // Listed anew for each row, since other tests may have left their own files in this
            // directory.
            const std::vector<std::string> before = DemoModSong().Directory().ListNames();
            const TestSupport::ProgramOutcome outcome = DemoModSong().Run(testCase.m_Arguments);
            EXPECT_EQ(outcome.m_ExitStatus, 1) << testCase.m_Error;
            EXPECT_EQ(outcome.m_Errors, testCase.m_Error);
            EXPECT_EQ(TestSupport::FailureMessageCount(outcome.m_Errors), 1);
            EXPECT_EQ(DemoModSong().Directory().ListNames(), before);
        }
        EXPECT_EQ(TestSupport::ReadWholeFile(DemoModSong().SongPath()), song);
    }
}
