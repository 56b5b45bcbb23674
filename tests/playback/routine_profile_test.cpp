#include <gtest/gtest.h>

#include "playback/core_player.h"
#include "playback/routine_profile.h"

using namespace Playback;

namespace
{
    // init ($1000): RTS. update ($1010): JSR $1020; JSR $1020; RTS. helper ($1020): LDA #1; RTS.
    // Documented 6502 cycles: JSR 6, RTS 6, LDA immediate 2; so update spends 6 + 6 + 6 = 18
    // cycles in its own bytes and 2 x (2 + 6) = 16 in the helper.
    SongImage TwoRoutineSong()
    {
        std::vector<std::uint8_t> bytes(0x30, 0xEA);
        bytes[0x00] = 0x60;
        const std::vector<std::uint8_t> update = {0x20, 0x20, 0x10, 0x20, 0x20, 0x10, 0x60};
        std::copy(update.begin(), update.end(), bytes.begin() + 0x10);
        bytes[0x20] = 0xA9;
        bytes[0x21] = 0x01;
        bytes[0x22] = 0x60;
        return SongImage{0x1000, bytes};
    }

    const std::map<std::string, std::uint32_t> Symbols = {
        {"CodeTop", 0x1000}, {"Init", 0x1000}, {"Update", 0x1010}, {"Helper", 0x1020}, {"CodeEnd", 0x1030}, {"Variable", 0x2000}};

    TEST(RoutineProfile, SplitsEachUpdateByTheRoutineLabels)
    {
        const RoutineProfile profile = ProfileInCore(TwoRoutineSong(), {0x1000, 0x1010}, 3, Symbols);
        ASSERT_TRUE(profile.m_Failure.empty()) << profile.m_Failure;
        EXPECT_EQ(profile.m_Routines, (std::vector<std::string>{"CodeTop", "Init", "Update", "Helper"}));
        ASSERT_EQ(profile.m_Frames.size(), 3u);
        for (const std::vector<std::uint32_t>& frame : profile.m_Frames)
            EXPECT_EQ(frame, (std::vector<std::uint32_t>{0, 0, 18, 16}));
        EXPECT_EQ(profile.MeanCycles(), (std::vector<double>{0, 0, 18, 16}));

        // With the harness's calling JSR, the frame is the update call that the player counts.
        const PlaybackRun run = PlayInCore(TwoRoutineSong(), {0x1000, 0x1010}, 3);
        ASSERT_TRUE(run.Completed());
        EXPECT_EQ(profile.FrameCycles(0) + 6, run.m_UpdateCycles[0]);
    }

    TEST(RoutineProfile, NeedsTheCodeBoundsInTheSymbolList)
    {
        for (const char* missing : {"CodeTop", "CodeEnd"})
        {
            std::map<std::string, std::uint32_t> symbols = Symbols;
            symbols.erase(missing);
            const RoutineProfile profile = ProfileInCore(TwoRoutineSong(), {0x1000, 0x1010}, 3, symbols);
            EXPECT_FALSE(profile.m_Failure.empty()) << missing;
            EXPECT_TRUE(profile.m_Frames.empty()) << missing;
        }
    }
}
