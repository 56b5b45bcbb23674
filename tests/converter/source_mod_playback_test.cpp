#include <gtest/gtest.h>

#include <string>

#include "support/mod_conversion.h"
#include "playback/core_player.h"
#include "playback/song_image.h"

// A converted module plays in the driver: every frame runs within its time and the kept
// channels sound with the notes and effects they were given.
namespace
{
    using TestSupport::ModConversion;

    constexpr unsigned char GateOn = 0x01;
    constexpr unsigned char Triangle = 0x10;

    TEST(ModPlayback, TheConvertedDemoPlaysOnAllThreeVoices)
    {
        const ModConversion run(TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/examples/demo.mod"));
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        const auto song = Playback::SongImage::FromPrg(run.SongFileBytes());
        ASSERT_TRUE(song.has_value());
        const auto entryPoints = Playback::ReadDriverEntryPoints(*song);
        ASSERT_TRUE(entryPoints.has_value());

        // Three patterns and a half at speed 5: 224 rows of 5 frames.
        const Playback::PlaybackRun playback = Playback::PlayInCore(*song, *entryPoints, 224 * 5);
        ASSERT_TRUE(playback.Completed()) << playback.m_Failure;

        for (int voice = 0; voice < 3; ++voice)
        {
            int soundingFrames = 0;
            int releasedFrames = 0;
            int frequencyChanges = 0;
            for (std::size_t frame = 1; frame < playback.m_Frames.size(); ++frame)
            {
                const Playback::SidRegisters& registers = playback.m_Frames[frame];
                soundingFrames += registers.Control(voice) == (Triangle | GateOn);
                releasedFrames += registers.Control(voice) == Triangle;
                frequencyChanges += registers.Frequency(voice) != playback.m_Frames[frame - 1].Frequency(voice);
            }
            EXPECT_GT(soundingFrames, 600) << "voice " << voice;
            // Vibratos and slides move the lead within its notes, arpeggios the chords; the bass
            // changes with its notes, and its volume-zero rows let them go.
            const int minimumChanges[3] = { 200, 300, 20 };
            EXPECT_GT(frequencyChanges, minimumChanges[voice]) << "voice " << voice;
            if (voice == 2)
            {
                EXPECT_GT(releasedFrames, 200);
            }
        }
    }
}
