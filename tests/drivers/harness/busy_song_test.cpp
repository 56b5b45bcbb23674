/*
 * Plays a song made from the committed driver and checks the recorded SID registers frame by
 * frame. The fixture builds the song and reads its entry points anew for each test. One test makes
 * sure the song really exercises the voices and the filter, which gives the comparison of the two
 * players in the other test something to compare.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/playback/busy_song.h"
#include "playback/core_player.h"
#include "support/playback/frame_compare.h"
#include "playback/sidplayfp_player.h"

using namespace Playback;

namespace
{
    constexpr std::size_t FrameCount = 1500;  // half a minute

    class BusySong : public testing::Test
    {
    protected:
        // Each step needs the result of the one before it, and a failed assertion here keeps the
        // test body from running with an empty song.
        void SetUp() override
        {
            const auto driver = SongImage::FromPrgFile(QMR_SOURCE_DIR "/drivers/qmrdriver11_00.prg");
            ASSERT_TRUE(driver);
            const auto song = MakeBusySong(*driver);
            ASSERT_TRUE(song);
            m_Song = *song;
            const auto entryPoints = ReadDriverEntryPoints(m_Song);
            ASSERT_TRUE(entryPoints);
            m_EntryPoints = *entryPoints;
        }

        // Counts how many different values a register field takes over the run, whatever their
        // order: a field that never changes gives 1, and one that switches between 0 and 1 gives
        // 2.
        template<typename FIELD>
        static std::size_t DistinctValues(const PlaybackRun& inRun, FIELD inField)
        {
            std::set<unsigned> values;
            for (const SidRegisters& frame : inRun.m_Frames)
                values.insert(inField(frame));
            return values.size();
        }

        SongImage m_Song;
        DriverEntryPoints m_EntryPoints;
    };

    TEST_F(BusySong, KeepsEveryVoiceAndTheFilterMoving)
    {
        const PlaybackRun run = PlayInCore(m_Song, m_EntryPoints, FrameCount);
        ASSERT_TRUE(run.Completed()) << run.m_Failure;
        for (int voice = 0; voice < 3; ++voice)
        {
            SCOPED_TRACE(voice);
            EXPECT_GT(DistinctValues(run, [voice](const SidRegisters& inSid) { return inSid.Frequency(voice); }), 20u);
            // Each note restarts the pulse program, which then moves the width on every frame.
            EXPECT_GE(DistinctValues(run, [voice](const SidRegisters& inSid) { return inSid.PulseWidth(voice); }), 15u);
            // The gate goes off before every hard restart and on with every note.
            EXPECT_EQ(DistinctValues(run, [voice](const SidRegisters& inSid) { return inSid.Control(voice) & 0x01u; }), 2u);
        }
        EXPECT_GE(DistinctValues(run, [](const SidRegisters& inSid) { return inSid.Cutoff(); }), 15u);
    }

    TEST_F(BusySong, LibsidplayfpPlaysTheSameFramesAsTheOwnCpu)
    {
        const PlaybackRun core = PlayInCore(m_Song, m_EntryPoints, 250);
        const PlaybackRun sidplayfp = PlayInSidplayfp(m_Song, m_EntryPoints, 250);
        ASSERT_TRUE(core.Completed()) << core.m_Failure;
        ASSERT_TRUE(sidplayfp.Completed()) << sidplayfp.m_Failure;
        const auto difference = FindFirstDifference(core.m_Frames, sidplayfp.m_Frames);
        // The message is evaluated only if the expectation fails, and then the difference holds a
        // value to dereference.
        EXPECT_FALSE(difference) << difference->m_Description;
    }
}
