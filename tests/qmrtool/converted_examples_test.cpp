#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/tool_song.h"

namespace
{
    // GoatTracker 2's example songs, as the goattracker package installs them.
    std::vector<std::string> GoatTrackerExamples()
    {
        const std::string directory = "/usr/share/doc/goattracker/examples";
        std::vector<std::string> names;
        DIR* listing = opendir(directory.c_str());
        if (listing == nullptr)
            return names;
        while (const dirent* entry = readdir(listing))
        {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".sng") == 0)
                names.push_back(directory + "/" + name);
        }
        closedir(listing);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Real songs, converted, through every verb that reads only the song: each succeeds and
    // writes its output. Songs the driver cannot hold are refused by the converter and left out.
    TEST(ConvertedExamples, EveryVerbPlaysGoatTrackerExampleSongs)
    {
        const std::vector<std::string> examples = GoatTrackerExamples();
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
        EXPECT_GE(played, 5);
    }
}
