#include "drivers/driver_symbols.h"
#include "drivers/test_song.h"
#include "support/playback/busy_song.h"

#include <gtest/gtest.h>

namespace DriverTest
{
    namespace
    {
        // Every voice busy on every row: a new note with instrument and command on each row of
        // 3 frames, hard restart, a new sequence and transposition per row, wave and pulse
        // programs, vibrato of the deepest shift or an arpeggio, the filter program modulating.
        // With inTempoCommands the two command rows are tempo commands instead, of both forms,
        // that keep the rows at 3 frames.
        TestSong BusySong(bool inTempoCommands = false)
        {
            TestSong song;
            song.Row(Instruments, 1, { 0x09, 0xa0, 0xc0, 0x03, 0x00, 0x01 })
                .Row(Instruments, 2, { 0x09, 0xa0, 0x80, 0x00, 0x01, 0x01 })
                .Row(Wave, 1, { 0x41, 0x00 })
                .Row(Wave, 2, { 0x41, 0x0c })
                .Row(Wave, 3, { 0x7f, 0x01 })
                .Row(Pulse, 0, { 0x84, 0x00, 0x00 })
                .Row(Pulse, 1, { 0x00, 0x10, 0xff })
                .Row(Filter, 3, { 0x9a, 0xbc, 0xf7 })
                .Row(Filter, 4, { 0x00, 0x10, 0xff })
                .Row(Arp, 0, { 0x00 })
                .Row(Arp, 1, { 0x04 })
                .Row(Arp, 2, { 0x07 })
                .Row(Arp, 3, { 0x70 })
                .Row(Commands, 0, { 0x01, 0x02, 0x07 })
                .Row(Commands, 1, { 0x03, 0x00, 0x00 })
                .Row(Tempo, 0, { 0x02 });
            if (inTempoCommands)
                song.Row(Commands, 0, { 0xfe, 0x00, 0x02 }).Row(Commands, 1, { 0xfe, 0x01, 0x00 });
            for (int track = 0; track < 3; ++track)
                song.OrderList(track, { 0xa1, 0x00, 0xa2, 0x01, 0xa3, 0x02, 0xff, 0x00 });
            song.Sequence(0, { 0xc0, 0xa1, 0x80, 0x30, 0x7f }).Sequence(1, { 0xc1, 0xa2, 0x80, 0x32, 0x7f }).Sequence(2, { 0xc0, 0xa2, 0x80, 0x5f, 0x7f });
            return song;
        }
    }

    // A PAL frame has 19,656 cycles; the player is to stay inside 40 raster lines (2,500 cycles)
    // with every voice busy. The busy song of the playback support keeps wave, pulse, arpeggio or
    // vibrato, filter and hard restart going on every row.
    TEST(PlayerCost, BusySongStaysUnder2500CyclesPerFrame)
    {
        const auto driver = Playback::SongImage::FromPrgFile(CommittedDriverPath());
        ASSERT_TRUE(driver);
        const auto song = Playback::MakeBusySong(*driver);
        ASSERT_TRUE(song);
        const TestSong reference;
        const Playback::DriverEntryPoints entry{ reference.Descriptor().InitAddress(), reference.Descriptor().UpdateAddress() };
        const Playback::PlaybackRun run = Playback::PlayInCore(*song, entry, 1500);
        ASSERT_TRUE(run.Completed()) << run.m_Failure;
        RecordProperty("WorstUpdateCycles", static_cast<int>(run.WorstUpdateCycles()));
        EXPECT_LT(run.WorstUpdateCycles(), 2500u);
    }

    // Harder still: on every row of three frames every voice moves to a new sequence and
    // transposition and starts a note with another instrument and a vibrato or arpeggio, and
    // every row decodes the next three events for the hard restart. The player spreads that work
    // over the frames before each row, so no frame may reach the 2,500 cycles.
    TEST(PlayerCost, EveryVoiceChangingEverythingOnEveryRow)
    {
        const Playback::PlaybackRun run = BusySong().Play(600);
        ASSERT_EQ(run.m_Frames.size(), 600u);
        RecordProperty("WorstUpdateCycles", static_cast<int>(run.WorstUpdateCycles()));
        EXPECT_LT(run.WorstUpdateCycles(), 2500u);
        for (int voice = 0; voice < 3; ++voice)
            EXPECT_NE(run.m_Frames[300].Frequency(voice), 0) << voice;
        EXPECT_NE(run.m_Frames[300].ResonanceRouting(), 0);
    }

    // The same with a tempo command on every row of all three tracks: the command is cheap, and
    // the rows keep their 3 frames, so every row start lands where the busy song's do.
    TEST(PlayerCost, TempoCommandOnEveryRowOfEveryTrack)
    {
        const Playback::PlaybackRun run = BusySong(true).Play(600);
        ASSERT_EQ(run.m_Frames.size(), 600u);
        RecordProperty("WorstUpdateCycles", static_cast<int>(run.WorstUpdateCycles()));
        EXPECT_LT(run.WorstUpdateCycles(), 2500u);
        const Playback::PlaybackRun plain = BusySong().Play(600);
        ASSERT_EQ(plain.m_Frames.size(), 600u);
        for (std::size_t frame = 0; frame < 600; frame += 3)
        {
            for (int voice = 0; voice < 3; ++voice)
                EXPECT_EQ(run.m_Frames[frame].Control(voice), plain.m_Frames[frame].Control(voice)) << frame << " " << voice;
        }
    }

    TEST(PlayerCost, SongWhoseTracksHaveEndedCostsLittle)
    {
        TestSong song;
        song.OnlyTrack(3);
        const Playback::PlaybackRun run = song.Play(50);
        ASSERT_EQ(run.m_Frames.size(), 50u);
        // The SID writes alone take some 250 cycles of every frame.
        EXPECT_LT(run.WorstUpdateCycles(), 700u);
    }
}
