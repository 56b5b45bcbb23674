/*
 * Checks that ending a run exits the process with the status's code, unless a hook set beforehand
 * throws and so unwinds to the caller.
 */
#include <gtest/gtest.h>

#include "utils/run_end.h"

namespace
{
    struct RunEnded
    {
        Utility::ExitStatus m_Status;
    };

    [[noreturn]] void ThrowRunEnded(Utility::ExitStatus inStatus)
    {
        throw RunEnded { inStatus };
    }

    void ReturnAtOnce(Utility::ExitStatus)
    {
    }
}

TEST(RunEnd, FailedRunEndsWithStatusOne)
{
    EXPECT_EXIT(Utility::EndFailedRun(), testing::ExitedWithCode(1), "");
}

TEST(RunEnd, HookThatThrowsUnwindsTheRunInstead)
{
    Utility::SetRunEndHook(ThrowRunEnded);
    // Starts as the wrong answer, so only the status carried by the exception can pass.
    Utility::ExitStatus status = Utility::ExitStatus::Success;
    try
    {
        Utility::EndFailedRun();
    }
    catch (const RunEnded& ended)
    {
        status = ended.m_Status;
    }
    // The hook outlives this test and would otherwise act on later ones.
    Utility::SetRunEndHook(nullptr);
    EXPECT_EQ(status, Utility::ExitStatus::Failure);
}

TEST(RunEnd, HookThatReturnsStillEndsTheProcess)
{
    // The run must end even when the hook does not take over.
    EXPECT_EXIT(
        {
            Utility::SetRunEndHook(ReturnAtOnce);
            Utility::EndRun(Utility::ExitStatus::Usage);
        },
        testing::ExitedWithCode(2), "");
}
