/*
 * Runs a tiny hand-assembled 6502 song through two players, the project's own CPU core and
 * libsidplayfp, and checks the SID registers each returns frame by frame. TinySong builds the
 * image, and its tail argument lets a test swap the closing RTS of update for code that faults,
 * loops or unbalances the stack. Sound runs go through ExpectTinySongFrames, which derives the
 * expected registers from the frame number alone. Broken runs are judged by the failure text and
 * the frames kept.
 */
#include <gtest/gtest.h>

#include <vector>

#include "playback/core_player.h"
#include "support/playback/frame_compare.h"
#include "playback/sidplayfp_player.h"

using namespace Playback;

namespace
{
    constexpr DriverEntryPoints TinyEntryPoints{0x1000, 0x1010};

    // init ($1000): LDA #$0F; STA $D418; LDA #0; STA $1100; RTS
    // update ($1010): INC $1100; LDA $1100; STA $D400; ASL; STA $D407; LDA #$41; STA $D404; RTS
    SongImage TinySong(std::vector<std::uint8_t> inUpdateTail = {0x60})
    {
        std::vector<std::uint8_t> bytes(0x20, 0xEA);
        const std::vector<std::uint8_t> init = {0xA9, 0x0F, 0x8D, 0x18, 0xD4, 0xA9, 0x00, 0x8D, 0x00, 0x11, 0x60};
        const std::vector<std::uint8_t> update = {0xEE, 0x00, 0x11, 0xAD, 0x00, 0x11, 0x8D, 0x00, 0xD4, 0x0A,
                                                  0x8D, 0x07, 0xD4, 0xA9, 0x41, 0x8D, 0x04, 0xD4};
        std::copy(init.begin(), init.end(), bytes.begin());
        // Cutting to $10 bytes makes update land on $1010, as TinyEntryPoints says. Its 18 bytes
        // end at $1021, so the tail begins at $1022, the address the looping tails jump to.
        bytes.resize(0x10);
        bytes.insert(bytes.end(), update.begin(), update.end());
        bytes.insert(bytes.end(), inUpdateTail.begin(), inUpdateTail.end());
        return SongImage{0x1000, bytes};
    }

    void ExpectTinySongFrames(const PlaybackRun& inRun, std::size_t inFrameCount)
    {
        ASSERT_TRUE(inRun.Completed()) << inRun.m_Failure;
        ASSERT_EQ(inRun.m_Frames.size(), inFrameCount);
        for (std::size_t frame = 0; frame < inFrameCount; ++frame)
        {
            SCOPED_TRACE(frame);
            const SidRegisters& sid = inRun.m_Frames[frame];
            // The song's counter is one byte, so the casts wrap with it: frame 255 gives 0, and
            // frame 299 gives 300 - 256 = 44 here and 88 in register $07.
            EXPECT_EQ(sid.m_Bytes[0x00], static_cast<std::uint8_t>(frame + 1));
            EXPECT_EQ(sid.m_Bytes[0x07], static_cast<std::uint8_t>((frame + 1) * 2));
            EXPECT_EQ(sid.Control(0), 0x41);
            EXPECT_EQ(sid.ModeVolume(), 0x0F);
        }
    }

    TEST(CorePlayer, PlaysInitOnceThenOneUpdatePerFrame)
    {
        const PlaybackRun run = PlayInCore(TinySong(), TinyEntryPoints, 300);
        ExpectTinySongFrames(run, 300);
        // init: 6 + 2 + 4 + 2 + 4 + 6; update: 6 + 6 + 4 + 4 + 2 + 4 + 2 + 4 + 6
        EXPECT_EQ(run.m_InitCycles, 24u);
        ASSERT_EQ(run.m_UpdateCycles.size(), 300u);
        EXPECT_EQ(run.m_UpdateCycles.front(), 38u);
        EXPECT_EQ(run.WorstUpdateCycles(), 38u);
    }

    TEST(CorePlayer, StopsAtTheFirstFaultingUpdate)
    {
        // After the writes: LDA $1100; CMP #3; BNE +1; BRK; RTS: the third update hits the BRK.
        const PlaybackRun run = PlayInCore(TinySong({0xAD, 0x00, 0x11, 0xC9, 0x03, 0xD0, 0x01, 0x00, 0x60}), TinyEntryPoints, 10);
        // The tail's BRK sits at $1022 + 7 = $1029. The counter is 3 in the third update, which is
        // frame 2 counted from zero, so frames 0 and 1 are kept.
        EXPECT_FALSE(run.Completed());
        EXPECT_EQ(run.m_Frames.size(), 2u);
        EXPECT_EQ(run.m_Failure, "update of frame 2: BRK at $1029");
    }

    TEST(CorePlayer, UnbalancedOrEndlessUpdatesFail)
    {
        // PHA; RTS returns elsewhere; JMP to itself never returns.
        const PlaybackRun pushed = PlayInCore(TinySong({0x48, 0x60}), TinyEntryPoints, 10);
        EXPECT_FALSE(pushed.Completed());
        EXPECT_TRUE(pushed.m_Frames.empty());
        const PlaybackRun endless = PlayInCore(TinySong({0x4C, 0x22, 0x10}), TinyEntryPoints, 10);
        EXPECT_EQ(endless.m_Failure.rfind("update of frame 0: still running at $1022", 0), 0u) << endless.m_Failure;
    }

    TEST(CorePlayer, InitFaultStopsBeforeTheFirstFrame)
    {
        // The image ends at $1022, so init at $1040 runs into memory the song did not fill and
        // meets a BRK there.
        const PlaybackRun run = PlayInCore(TinySong(), DriverEntryPoints{0x1040, 0x1010}, 10);
        EXPECT_EQ(run.m_Failure, "init: BRK at $1040");
        EXPECT_TRUE(run.m_Frames.empty());
    }

    TEST(SidplayfpPlayer, ReturnsTheRegistersAfterEveryUpdate)
    {
        ExpectTinySongFrames(PlayInSidplayfp(TinySong(), TinyEntryPoints, 300), 300);
    }

    TEST(SidplayfpPlayer, AgreesWithTheOwnCpuFrameByFrame)
    {
        const PlaybackRun core = PlayInCore(TinySong(), TinyEntryPoints, 120);
        const PlaybackRun sidplayfp = PlayInSidplayfp(TinySong(), TinyEntryPoints, 120);
        ASSERT_TRUE(sidplayfp.Completed()) << sidplayfp.m_Failure;
        const auto difference = FindFirstDifference(core.m_Frames, sidplayfp.m_Frames);
        // GoogleTest evaluates the message only when the expectation fails, so the optional is
        // dereferenced only when it holds a difference.
        EXPECT_FALSE(difference) << difference->m_Description;
    }

    TEST(SidplayfpPlayer, UpdateThatNeverReturnsIsReported)
    {
        const PlaybackRun run = PlayInSidplayfp(TinySong({0x4C, 0x22, 0x10}), TinyEntryPoints, 10);
        // This player counts updates from 1, where the core's messages count frames from 0.
        EXPECT_EQ(run.m_Failure, "update 1 did not finish");
    }

    TEST(SidplayfpPlayer, InitThatNeverReturnsIsReported)
    {
        // JMP to itself at $1000 in place of init.
        SongImage song = TinySong();
        std::copy_n(std::vector<std::uint8_t>{0x4C, 0x00, 0x10}.begin(), 3, song.m_Bytes.begin());
        const PlaybackRun run = PlayInSidplayfp(song, TinyEntryPoints, 10);
        // A hanging init shows up here only by its effect, that the first update is not reached.
        EXPECT_EQ(run.m_Failure, "update 1 was never called");
        EXPECT_TRUE(run.m_Frames.empty());
    }
}
