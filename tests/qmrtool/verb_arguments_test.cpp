/*
 * Checks how a verb's command line is sorted into options, values, file names and a help request,
 * and how a number's text is held to a range. Parse gets the option table and the least and
 * greatest count of file names, and leaves its result in the object or its reason for refusal in
 * the problem string. Values stay text there, so ParseNumber is tested apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qmrtool/verb_arguments.h"

namespace
{
    using QMRTool::VerbArguments;

    // The flag says whether the option takes a value: --json=1 is refused, while --seconds takes 5
    // from the next argument or 7 from behind the equals sign.
    const std::vector<QMRTool::OptionSpec> Options = {{"--json", false}, {"--seconds", true}};

    TEST(VerbArguments, OptionsAndFilesInAnyOrder)
    {
        VerbArguments arguments;
        std::string problem;
        ASSERT_TRUE(arguments.Parse({"a.qmr", "--seconds", "5", "--json", "b.png", "--seconds=7"}, Options, 1, 2, problem)) << problem;
        EXPECT_FALSE(arguments.WantsHelp());
        EXPECT_TRUE(arguments.Has("--json"));
        EXPECT_EQ(arguments.Value("--seconds"), "7");  // the last one given counts
        EXPECT_EQ(arguments.Files(), (std::vector<std::string>{"a.qmr", "b.png"}));
        EXPECT_FALSE(arguments.Has("--other"));
        EXPECT_EQ(arguments.Value("--other"), "");
    }

    TEST(VerbArguments, Problems)
    {
        // With limits 1 and 2, no name is too few and three are too many. The --sec case shows
        // that a shortened option name is not matched to --seconds.
        const struct
        {
            std::vector<std::string> m_Arguments;
            std::string m_Problem;
        } cases[] = {
            {{}, "missing file name"},
            {{"a", "b", "c"}, "too many file names"},
            {{"a", "--json=1"}, "--json takes no value"},
            {{"a", "--seconds"}, "--seconds needs a value"},
            {{"a", "--sec"}, "unknown option --sec"},
        };
        for (const auto& testCase : cases)
        {
            VerbArguments arguments;
            std::string problem;
            EXPECT_FALSE(arguments.Parse(testCase.m_Arguments, Options, 1, 2, problem));
            EXPECT_EQ(problem, testCase.m_Problem);
        }
    }

    // Arguments are read in order: a help request before a problem needs no file name.
    TEST(VerbArguments, HelpIsAnsweredUpToTheFirstProblem)
    {
        VerbArguments helpFirst;
        std::string problem;
        EXPECT_TRUE(helpFirst.Parse({"--help", "--bogus"}, Options, 1, 1, problem));
        EXPECT_TRUE(helpFirst.WantsHelp());
        VerbArguments problemFirst;
        EXPECT_FALSE(problemFirst.Parse({"--bogus", "--help"}, Options, 1, 1, problem));
        EXPECT_EQ(problem, "unknown option --bogus");
    }

    TEST(VerbArguments, Numbers)
    {
        // Both ends of the range 1 to 600 are accepted.
        const struct
        {
            std::string m_Text;
            bool m_Valid;
            long m_Value;
        } cases[] = {{"1", true, 1}, {"600", true, 600}, {"0", false, 0}, {"601", false, 0}, {"-3", false, 0},
                     {"", false, 0}, {"5s", false, 0}, {"2.5", false, 0}, {"99999999999999999999", false, 0}};
        for (const auto& testCase : cases)
        {
            long value = 0;
            EXPECT_EQ(QMRTool::ParseNumber(testCase.m_Text, 1, 600, value), testCase.m_Valid) << testCase.m_Text;
            // A refused text leaves its value unchecked, so the zeros in those rows are mere
            // filler.
            if (testCase.m_Valid)
            {
                EXPECT_EQ(value, testCase.m_Value);
            }
        }
    }
}
