#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tool_song.h"

namespace
{
    // A player reads the verb's output from a pipe (QMRTool wav song.qmr /dev/stdout | aplay):
    // standard output then holds the file's bytes alone, as the file format begins, and the
    // line telling what was written goes to standard error.
    TEST(VerbOutput, OutputToStandardOutputCarriesTheFileAlone)
    {
        const struct
        {
            std::vector<std::string> m_Arguments;
            std::string m_Start;  // the first bytes of the format
        } cases[] = {
            {{"sid", "song.qmr", "/dev/stdout"}, "PSID"},
            {{"wav", "--seconds", "1", "--rate", "8000", "song.qmr", "/dev/stdout"}, "RIFF"},
            {{"roll", "--seconds", "1", "song.qmr", "/dev/stdout"}, "\x89PNG"},
        };
        for (const auto& testCase : cases)
        {
            const TestSupport::ProgramOutcome outcome = TestSupport::DemoModSong().Run(testCase.m_Arguments);
            ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
            EXPECT_EQ(outcome.m_Output.rfind(testCase.m_Start, 0), 0u) << testCase.m_Arguments[0];
            EXPECT_EQ(outcome.m_Output.find("Wrote"), std::string::npos) << testCase.m_Arguments[0];
            EXPECT_EQ(outcome.m_Errors.find("Wrote \"/dev/stdout\""), 0u) << outcome.m_Errors;
        }
    }
}
