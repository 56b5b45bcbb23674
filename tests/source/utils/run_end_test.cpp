#include <gtest/gtest.h>

#include "utils/run_end.h"

TEST(RunEnd, FailedRunEndsWithStatusOne)
{
    EXPECT_EXIT(Utility::EndFailedRun(), testing::ExitedWithCode(1), "");
}
