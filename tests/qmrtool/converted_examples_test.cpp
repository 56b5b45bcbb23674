/*
 * Converts the GoatTracker example songs found on the machine and runs info, sid, wav and roll on
 * each result, expecting a clean exit, no error output and files that are not empty. The test
 * skips itself when there are no examples, and a minimum count keeps it from passing when nearly
 * every song was refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/example_sources.h"
#include "support/tool_song.h"

namespace
{
    // Real songs, converted, through every verb that reads only the song: each succeeds and
    // writes its output. Songs the driver cannot hold are refused by the converter and left out.
    TEST(ConvertedExamples, EveryVerbPlaysGoatTrackerExampleSongs)
    {
        const std::vector<std::string> examples = TestSupport::FilesWithExtensions(TestSupport::GoatTrackerExamplesFolder, { ".sng" });
        if (examples.empty())
            GTEST_SKIP() << "the goattracker package is not installed";
        int played = 0;
        for (const std::string& example : examples)
        {
            SCOPED_TRACE(example);
            const TestSupport::ToolSong song(TestSupport::ReadWholeFile(example), "example.sng");
            if (!song.IsConverted())
                continue;
            ++played;
            // The short lengths and the low sample rate keep the sweep quick. The sid and wav
            // calls name no output, so they also show that the tool derives song.sid and song.wav
            // from the input name.
            for (const std::vector<std::string>& arguments : {std::vector<std::string>{"info", "--json", "song.qmr"},
                                                              std::vector<std::string>{"sid", "song.qmr"},
                                                              std::vector<std::string>{"wav", "--seconds", "1", "--rate", "8000", "song.qmr"},
                                                              std::vector<std::string>{"roll", "--seconds", "5", "song.qmr", "song.png"}})
            {
                const TestSupport::ProgramOutcome outcome = song.Run(arguments);
                EXPECT_EQ(outcome.m_ExitStatus, 0) << arguments[0] << ": " << outcome.m_Errors;
                EXPECT_EQ(outcome.m_Errors, "") << arguments[0];
            }
            for (const std::string output : {"song.sid", "song.wav", "song.png"})
                EXPECT_FALSE(TestSupport::ReadWholeFile(song.Directory().PathOf(output)).empty()) << output;
        }
        // Refused songs are passed over silently above, so this is what notices a converter that
        // refuses almost everything.
        EXPECT_GE(played, 5);
    }
}
