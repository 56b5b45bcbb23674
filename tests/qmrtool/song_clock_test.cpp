#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "playback/core_player.h"
#include "qmrtool/song_clock.h"
#include "qmrtool/song_file.h"
#include "support/mod_builder.h"
#include "support/test_platform.h"
#include "support/tool_song.h"

namespace
{
    // Channel 1 alternates two notes on every row at speed 3; position 1 breaks (D00) on row
    // 17. ProTracker plays rows 0 to 63 of position 0 and rows 0 to 17 of position 1, then the
    // song starts over: 82 rows of 3 ticks.
    std::vector<unsigned char> AlternatingModule()
    {
        TestSupport::ModBuilder module;
        module.SetSong({0, 1}).SetSampleName(1, "lead");
        for (int pattern = 0; pattern < 2; ++pattern)
        {
            for (int row = 0; row < 64; ++row)
                module.SetNote(pattern, row, 0, row % 2 == 0 ? 25 : 32, 1);
        }
        module.SetEffect(0, 0, 1, 0xF, 0x03).SetEffect(1, 17, 1, 0xD, 0x00);
        return module.Build();
    }

    // The song file of a conversion, loaded as the tool loads it; null (with the reason reported) when it does not load.
    std::unique_ptr<QMRTool::SongFile> LoadSong(const TestSupport::ToolSong& inConverted)
    {
        TestSupport::TestPlatform platform;
        std::string error;
        std::unique_ptr<QMRTool::SongFile> song = QMRTool::SongFile::Load(inConverted.SongPath(), &platform, error);
        EXPECT_NE(song, nullptr) << error;
        return song;
    }

    TEST(SongClock, RowsAndLengthOfAConvertedModule)
    {
        const TestSupport::ToolSong converted(AlternatingModule(), "song.mod");
        ASSERT_TRUE(converted.IsConverted());
        const std::unique_ptr<QMRTool::SongFile> song = LoadSong(converted);
        ASSERT_NE(song, nullptr);

        const QMRTool::SongClock clock(*song, 1000);
        EXPECT_EQ(clock.GetLoopRow(), 82u);
        EXPECT_EQ(clock.GetLoopFrame(), 246u);
        EXPECT_FALSE(clock.IsLongerThanLimit());
        // Rows go on past the loop until the limit: 1000 frames hold 334 rows of 3.
        ASSERT_EQ(clock.GetRowStarts().size(), 334u);
        for (std::size_t row = 0; row < clock.GetRowStarts().size(); ++row)
            ASSERT_EQ(clock.GetRowStarts()[row], 3 * row);

        // The driver agrees: voice 1 changes its note exactly on the frames the clock starts rows.
        const Playback::PlaybackRun run = Playback::PlayInCore(song->GetImage(), song->GetEntryPoints(), 300);
        ASSERT_TRUE(run.Completed()) << run.m_Failure;
        for (std::size_t frame = 1; frame < run.m_Frames.size(); ++frame)
        {
            const bool rowStarts = frame % 3 == 0;
            EXPECT_EQ(run.m_Frames[frame].Frequency(0) != run.m_Frames[frame - 1].Frequency(0), rowStarts) << "frame " << frame;
        }
    }

    TEST(SongClock, LengthStopsAtTheFrameLimit)
    {
        const TestSupport::ToolSong converted(AlternatingModule(), "song.mod");
        const std::unique_ptr<QMRTool::SongFile> song = LoadSong(converted);
        ASSERT_NE(song, nullptr);

        const QMRTool::SongClock clock(*song, 100);
        EXPECT_TRUE(clock.IsLongerThanLimit());
        EXPECT_EQ(clock.GetLoopFrame(), 100u);
        EXPECT_EQ(clock.GetRowStarts().size(), 34u);
    }

    // The extended conversion keeps the module's later speeds as tempo commands, which the
    // clock follows: ProTracker plays rows 0 to 15 at 3 ticks and rows 16 to 63 at 6, 336
    // ticks in all, the length libopenmpt gives too.
    TEST(SongClock, FollowsTheTempoCommandsOfTheExtendedConversion)
    {
        const TestSupport::ToolSong converted(TestSupport::DroppedSpeedModule(), "song.mod", {"/x"});
        ASSERT_TRUE(converted.IsConverted());
        const std::unique_ptr<QMRTool::SongFile> song = LoadSong(converted);
        ASSERT_NE(song, nullptr);

        const QMRTool::SongClock clock(*song, 1000);
        EXPECT_EQ(clock.GetLoopRow(), 64u);
        EXPECT_EQ(clock.GetLoopFrame(), 336u);
        ASSERT_GT(clock.GetRowStarts().size(), 20u);
        EXPECT_EQ(clock.GetRowStarts()[16], 48u);
        EXPECT_EQ(clock.GetRowStarts()[17], 54u);
    }
}
