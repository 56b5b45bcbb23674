/*
 * Checks that the comparison of two register recordings finds the earliest difference and words it
 * for a failure message. The lists come from one helper, and the tests change single registers or
 * the length.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/playback/frame_compare.h"

using namespace Playback;

namespace
{
    // Register 0 holds the frame's index, so the frames differ from one another up to 256 frames,
    // where the byte wraps.
    std::vector<SidRegisters> Frames(std::size_t inCount)
    {
        std::vector<SidRegisters> frames(inCount);
        for (std::size_t i = 0; i < inCount; ++i)
            frames[i].m_Bytes[0] = static_cast<std::uint8_t>(i);
        return frames;
    }

    TEST(FrameCompare, EqualListsHaveNoDifference)
    {
        EXPECT_FALSE(FindFirstDifference(Frames(5), Frames(5)));
        EXPECT_FALSE(FindFirstDifference({}, {}));
    }

    TEST(FrameCompare, FirstDifferingFrameAndRegisterAreNamed)
    {
        std::vector<SidRegisters> second = Frames(5);
        second[3].m_Bytes[0x18] = 0x1F;
        // A later difference in a lower register: the earlier frame must win.
        second[4].m_Bytes[0x04] = 0x41;
        const auto difference = FindFirstDifference(Frames(5), second);
        ASSERT_TRUE(difference);
        EXPECT_EQ(difference->m_Frame, 3u);
        EXPECT_EQ(difference->m_Register, 0x18u);
        EXPECT_EQ(difference->m_Description, "frame 3: $D418 is $00 in the first run and $1F in the second");
    }

    TEST(FrameCompare, ListsOfDifferentLengthDifferAfterTheCommonFrames)
    {
        const auto difference = FindFirstDifference(Frames(5), Frames(3));
        ASSERT_TRUE(difference);
        EXPECT_EQ(difference->m_Frame, 3u);
        // No register has this number; it marks a difference in length, reported at frame 3, the
        // first one the shorter list lacks.
        EXPECT_EQ(difference->m_Register, SidRegisterCount);
        EXPECT_EQ(difference->m_Description, "the first run has 5 frames, the second 3");
    }
}
