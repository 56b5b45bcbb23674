#include <gtest/gtest.h>

#include "converter/command_line.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{
    using Converter::CommandLineResult;

    struct CommandLineCase
    {
        std::vector<std::string> m_Arguments;
        CommandLineResult m_Result;
        std::string m_Source = {};
        std::string m_Destination = {};
        int m_LeftOutChannel = 4;
        int m_Transposition = 0;
        bool m_Extended = false;
    };

    void PrintTo(const CommandLineCase& inCase, std::ostream* inStream)
    {
        for (const std::string& argument : inCase.m_Arguments)
            *inStream << "[" << argument << "]";
    }

    class CommandLineTest : public testing::TestWithParam<CommandLineCase>
    {
    };

    TEST_P(CommandLineTest, ParsesOptionsAndNames)
    {
        const CommandLineCase& testCase = GetParam();
        Converter::CommandLineSettings settings;
        ASSERT_EQ(Converter::ParseCommandLine(testCase.m_Arguments, settings), testCase.m_Result);
        if (testCase.m_Result != CommandLineResult::Run)
            return;
        EXPECT_EQ(settings.m_SourceName, testCase.m_Source);
        EXPECT_EQ(settings.m_DestinationName, testCase.m_Destination);
        EXPECT_EQ(settings.m_LeftOutChannel, testCase.m_LeftOutChannel);
        EXPECT_EQ(settings.m_Transposition, testCase.m_Transposition);
        EXPECT_EQ(settings.m_Extended, testCase.m_Extended);
    }

    INSTANTIATE_TEST_SUITE_P(Names, CommandLineTest,
        testing::Values(
            CommandLineCase { {}, CommandLineResult::NoArguments },
            CommandLineCase { { "song.mod" }, CommandLineResult::Run, "song.mod", "song.qmr" },
            CommandLineCase { { "song.mod", "out.prg" }, CommandLineResult::Run, "song.mod", "out.qmr" },
            CommandLineCase { { "song.mod", "out" }, CommandLineResult::Run, "song.mod", "out.qmr" },
            CommandLineCase { { "song.mod", "a.x", "b.y" }, CommandLineResult::Run, "song.mod", "b.qmr" },
            CommandLineCase { { "song.mod", "out.qmr" }, CommandLineResult::Run, "song.mod", "out.qmr" },
            CommandLineCase { { "tune" }, CommandLineResult::Run, "tune", "tune.qmr" },
            CommandLineCase { { "../songs/tune" }, CommandLineResult::Run, "../songs/tune", "..qmr" },
            CommandLineCase { { "dir.old/tune" }, CommandLineResult::Run, "dir.old/tune", "dir.qmr" },
            CommandLineCase { { "a.tar.mod" }, CommandLineResult::Run, "a.tar.mod", "a.tar.qmr" },
            CommandLineCase { { "", "song.mod" }, CommandLineResult::Run, "song.mod", "song.qmr" }));

    // Absolute paths: a "/" with a further "/" behind it starts a name, not an option.
    INSTANTIATE_TEST_SUITE_P(AbsolutePaths, CommandLineTest,
        testing::Values(
            CommandLineCase { { "/home/u/a.mod" }, CommandLineResult::Run, "/home/u/a.mod", "/home/u/a.qmr" },
            CommandLineCase { { "/tmp/a.mod" }, CommandLineResult::Run, "/tmp/a.mod", "/tmp/a.qmr" },
            CommandLineCase { { "a.mod", "/songs/out.qmr" }, CommandLineResult::Run, "a.mod", "/songs/out.qmr" },
            CommandLineCase { { "/t:12/x.mod" }, CommandLineResult::Run, "/t:12/x.mod", "/t:12/x.qmr" },
            CommandLineCase { { "/home.d/u/tune" }, CommandLineResult::Run, "/home.d/u/tune", "/home.qmr" },
            CommandLineCase { { "//x" }, CommandLineResult::Run, "//x", "//x.qmr" },
            CommandLineCase { { "-home/u/a.mod" }, CommandLineResult::MissingSource },
            CommandLineCase { { "/home" }, CommandLineResult::MissingSource },
            CommandLineCase { { "/" }, CommandLineResult::Malformed }));

    INSTANTIATE_TEST_SUITE_P(LeftOutChannel, CommandLineTest,
        testing::Values(
            CommandLineCase { { "-l:1", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 1 },
            CommandLineCase { { "/l:4", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4 },
            CommandLineCase { { "a.mod", "/l:2" }, CommandLineResult::Run, "a.mod", "a.qmr", 2 },
            CommandLineCase { { "/l:1", "/l:3", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 3 },
            CommandLineCase { { "/l:2" }, CommandLineResult::MissingSource },
            CommandLineCase { { "/l:0", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/l:5", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/l:12", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/l", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/l4x", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/l:a", "a.mod" }, CommandLineResult::Malformed }));

    INSTANTIATE_TEST_SUITE_P(Transposition, CommandLineTest,
        testing::Values(
            CommandLineCase { { "/t:0", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0 },
            CommandLineCase { { "/t:128", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 128 },
            CommandLineCase { { "-t:+7", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 7 },
            CommandLineCase { { "/t:12x", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 12 },
            CommandLineCase { { "/t: 5", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 5 },
            CommandLineCase { { "/t:-0", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0 },
            CommandLineCase { { "/t:007", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 7 },
            CommandLineCase { { "/t:129", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t:-1", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t:abc", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t:+", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t:1234", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t:", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/tx12", "a.mod" }, CommandLineResult::Malformed }));

    INSTANTIATE_TEST_SUITE_P(OtherOptions, CommandLineTest,
        testing::Values(
            CommandLineCase { { "-" }, CommandLineResult::Malformed },
            CommandLineCase { { "-", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "--", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr" },
            CommandLineCase { { "/y", "a.mod", "/L:1" }, CommandLineResult::Run, "a.mod", "a.qmr" },
            CommandLineCase { { "/t:999", "song.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "song.mod", "/t:999", "/l:2" }, CommandLineResult::Malformed }));

    // The extended conversion: "/x" or "-x" exactly, before or after the names, with the other
    // options; a longer option beginning with x is ignored as other unknown options are.
    INSTANTIATE_TEST_SUITE_P(Extended, CommandLineTest,
        testing::Values(
            CommandLineCase { { "/x", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, true },
            CommandLineCase { { "-x", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, true },
            CommandLineCase { { "a.mod", "b", "/x" }, CommandLineResult::Run, "a.mod", "b.qmr", 4, 0, true },
            CommandLineCase { { "/l:2", "-x", "/t:3", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 2, 3, true },
            CommandLineCase { { "/x", "/x", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, true },
            CommandLineCase { { "/xy", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, false },
            CommandLineCase { { "/X", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, false },
            CommandLineCase { { "/x" }, CommandLineResult::MissingSource }));

    TEST(DestinationNameFor, ReplacesTheTextFromTheLastDot)
    {
        EXPECT_EQ(Converter::DestinationNameFor("a.b.c"), "a.b.qmr");
        EXPECT_EQ(Converter::DestinationNameFor(".mod"), ".qmr");
        EXPECT_EQ(Converter::DestinationNameFor("tune."), "tune.qmr");
        EXPECT_EQ(Converter::DestinationNameFor("tune"), "tune.qmr");
    }
}
