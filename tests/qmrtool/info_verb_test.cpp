#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "support/mod_builder.h"
#include "support/tool_song.h"

namespace
{
    using TestSupport::DemoModSong;
    using TestSupport::DemoSngSong;

    std::map<std::string, std::string> InfoJson(const TestSupport::ToolSong& inSong)
    {
        const TestSupport::ProgramOutcome outcome = inSong.Run({"info", "--json", "song.qmr"});
        EXPECT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        const std::string flat = TestSupport::FlattenJson(outcome.m_Output);
        EXPECT_NE(flat, "") << "not valid JSON: " << outcome.m_Output;
        std::map<std::string, std::string> values;
        std::istringstream lines(flat);
        for (std::string line; std::getline(lines, line);)
            values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        return values;
    }

    // The whole-song length that libopenmpt, playing the module as ProTracker does, gives in
    // ticks of 20 ms (125 BPM), which the conversion plays as frames.
    long ModuleTicks(const std::vector<unsigned char>& inModule)
    {
        openmpt::module module(inModule);
        return std::lround(module.get_duration_seconds() * 50);
    }

    TEST(InfoVerb, DemoModuleAsJson)
    {
        ASSERT_TRUE(DemoModSong().IsConverted());
        std::map<std::string, std::string> values = InfoJson(DemoModSong());

        EXPECT_EQ(values["name"], "song");
        EXPECT_EQ(values["driver.name"], "QMR Player");
        EXPECT_EQ(values["driver.version"], "11.00");
        // The module plays through once at speed 5 (its only speed command) up to its loop.
        const long ticks = ModuleTicks(TestSupport::ToolSong::Example("demo.mod"));
        EXPECT_EQ(values["length.frames"], std::to_string(ticks));
        EXPECT_EQ(values["length.longer_than_limit"], "false");
        // scripts/make_demo_mod.py names samples 1 to 4; a MOD conversion keeps sample numbers.
        EXPECT_EQ(values["instruments.1.name"], "square lead");
        EXPECT_EQ(values["instruments.2.name"], "saw bass");
        EXPECT_EQ(values["instruments.3.name"], "noise hat");
        EXPECT_EQ(values["instruments.4.name"], "square pad");
        EXPECT_EQ(values["tables.0.name"], "Instruments");
        EXPECT_EQ(values["tables.0.used_rows"], "5");
        // Three kept channels, each playing the module's order list once and looping to its start.
        for (const std::string track : {"0", "1", "2"})
        {
            EXPECT_EQ(values["order_lists." + track + ".track"], std::to_string(std::stoi(track) + 1));
            EXPECT_EQ(values["order_lists." + track + ".loop"], "0");
        }
        EXPECT_EQ(values.count("order_lists.3.track"), 0u);
    }

    TEST(InfoVerb, DemoSongAsJson)
    {
        ASSERT_TRUE(DemoSngSong().IsConverted());
        std::map<std::string, std::string> values = InfoJson(DemoSngSong());

        // scripts/make_demo_sng.py: the bass plays four patterns of 16 rows, the lead and the pad
        // three, all at the first tempo of six frames a row (GoatTracker's F06), so the longest
        // track's pass lasts 64 rows of 6 frames.
        EXPECT_EQ(values["length.frames"], "384");
        EXPECT_EQ(values["length.time"], "0:08");  // 384 frames of 19,656 cycles at 985,248 Hz: 7.66 s
        EXPECT_EQ(values["order_lists.0.length"], "4");
        EXPECT_EQ(values["order_lists.1.length"], "3");
        EXPECT_EQ(values["order_lists.2.length"], "3");
        EXPECT_EQ(values["instruments.1.name"], "Bass");
        EXPECT_EQ(values["instruments.2.name"], "Lead");
        EXPECT_EQ(values["instruments.3.name"], "Pad");
        // The five patterns become the five sequences 0 to 4.
        for (int sequence = 0; sequence < 5; ++sequence)
            EXPECT_EQ(values["sequences_used." + std::to_string(sequence)], std::to_string(sequence));
        EXPECT_EQ(values.count("sequences_used.5"), 0u);
    }

    TEST(InfoVerb, PlayerCostStaysInTheDriversBudget)
    {
        for (const TestSupport::ToolSong* song : {&DemoModSong(), &DemoSngSong()})
        {
            std::map<std::string, std::string> values = InfoJson(*song);
            const long worst = std::stol(values["player_cost.worst_cycles"]);
            const long median = std::stol(values["player_cost.median_cycles"]);
            // The driver's design caps the worst frame at 2,500 cycles; a raster line has 63.
            EXPECT_GT(median, 0);
            EXPECT_LE(median, worst);
            EXPECT_LT(worst, 2500);
            EXPECT_EQ(std::stol(values["player_cost.worst_raster_lines"]), (worst + 62) / 63);
        }
    }

    TEST(InfoVerb, TextReportNamesTheSameFacts)
    {
        const TestSupport::ProgramOutcome outcome = DemoSngSong().Run({"info", "song.qmr"});
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        for (const std::string expected : {"Driver:      QMR Player 11.00\n", "Length:      384 frames (0:08) up to the loop\n",
                                           "  01 \"Bass\"\n", "Sequences used (5): 00 01 02 03 04\n", "  Track 1: 4 entries, loops to entry 0\n"})
            EXPECT_NE(outcome.m_Output.find(expected), std::string::npos) << expected << " in:\n" << outcome.m_Output;
    }

    // A module of one pattern at one position: each track's order list holds one entry.
    TEST(InfoVerb, AnOrderListOfOneEntryReadsSo)
    {
        TestSupport::ModBuilder module;
        module.SetSampleName(1, "lead").SetNote(0, 0, 0, 25, 1);
        const TestSupport::ToolSong song(module.Build(), "song.mod");
        ASSERT_TRUE(song.IsConverted());

        const TestSupport::ProgramOutcome outcome = song.Run({"info", "song.qmr"});
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        EXPECT_NE(outcome.m_Output.find("  Track 1: 1 entry, loops to entry 0\n"), std::string::npos) << outcome.m_Output;
    }

    // A sample name with a terminal control sequence: the text report shows it as dots, the
    // JSON keeps every byte as an escape.
    TEST(InfoVerb, ControlBytesOfNamesDoNotReachTheTerminal)
    {
        TestSupport::ModBuilder module;
        module.SetSampleName(1, std::string("a\x1b[2Jb\x07")).SetNote(0, 0, 0, 25, 1);
        const TestSupport::ToolSong song(module.Build(), "song.mod");
        ASSERT_TRUE(song.IsConverted());

        const TestSupport::ProgramOutcome text = song.Run({"info", "song.qmr"});
        ASSERT_EQ(text.m_ExitStatus, 0) << text.m_Errors;
        EXPECT_NE(text.m_Output.find("  01 \"a.[2Jb.\"\n"), std::string::npos) << text.m_Output;
        EXPECT_EQ(text.m_Output.find('\x1b'), std::string::npos);

        const TestSupport::ProgramOutcome json = song.Run({"info", "--json", "song.qmr"});
        EXPECT_NE(json.m_Output.find("\"a\\u001b[2Jb\\u0007\""), std::string::npos) << json.m_Output;
    }
}
