#include "drivers/driver_symbols.h"
#include "drivers/test_song.h"

#include <gtest/gtest.h>

namespace DriverTest
{
    namespace
    {
        // Expects the notes to start exactly at the given frames, each held until the next.
        void ExpectNotesStartAt(const Playback::PlaybackRun& inRun, int inVoice, const std::vector<std::pair<int, int>>& inStarts)
        {
            for (std::size_t i = 0; i < inStarts.size(); ++i)
            {
                const int frame = inStarts[i].first;
                ASSERT_LT(static_cast<std::size_t>(frame), inRun.m_Frames.size());
                EXPECT_EQ(inRun.m_Frames[frame].Frequency(inVoice), NoteFrequency(inStarts[i].second)) << "frame " << frame;
                if (i > 0)
                {
                    EXPECT_EQ(inRun.m_Frames[frame - 1].Frequency(inVoice), NoteFrequency(inStarts[i - 1].second)) << "frame " << frame - 1;
                }
            }
        }
    }

    TEST(PlayerInit, InitRowChoosesTheTempoProgramAndTheVolume)
    {
        TestSong song = SongWithInstrument();
        song.Row(Init, 2, { 0x04, 0x07 }).Row(Tempo, 4, { 0x01 }).Row(Tempo, 5, { 0x7f }).OnlyTrack(0);
        song.OrderList(0, { 0xa0, 0x00, 0xfe }).Sequence(0, { 0xa1, 0x80, 0x30, 0x32, 0x34, 0x7f });
        const Playback::PlaybackRun run = song.Play(6, 2);
        ExpectNotesStartAt(run, 0, { { 0, 0x30 }, { 2, 0x32 }, { 4, 0x34 } });
        EXPECT_EQ(run.m_Frames.at(0).ModeVolume(), 0x07);
    }

    TEST(PlayerInit, InitSilencesTheSidAndRestartsTheSong)
    {
        TestSong song = SongWithInstrument();
        song.OnlyTrack(0).OrderList(0, { 0xa0, 0x00, 0xfe }).Sequence(0, { 0xa1, 0x80, 0x30, 0x32, 0x7f });
        const Playback::DriverEntryPoints entry{ song.Descriptor().InitAddress(), song.Descriptor().UpdateAddress() };
        Playback::CorePlayer player(song.Image(), entry);
        for (int frame = 0; frame < 8; ++frame)
            ASSERT_TRUE(player.Update().Succeeded());
        EXPECT_EQ(player.GetSidRegisters(), Playback::SidRegisters{}) << "update before init plays nothing";
        ASSERT_TRUE(player.Init().Succeeded());
        for (int frame = 0; frame < 8; ++frame)
            ASSERT_TRUE(player.Update().Succeeded());
        EXPECT_EQ(player.GetSidRegisters().Frequency(0), NoteFrequency(0x32));
        ASSERT_TRUE(player.Init().Succeeded());
        EXPECT_EQ(player.GetSidRegisters(), Playback::SidRegisters{});
        ASSERT_TRUE(player.Update().Succeeded());
        EXPECT_EQ(player.GetSidRegisters().Frequency(0), NoteFrequency(0x30));
        EXPECT_EQ(player.GetSidRegisters().Control(0), 0x41);
    }

    TEST(PlayerInit, StopReleasesTheGatesMutesAndHaltsUpdates)
    {
        TestSong song = SongWithInstrument();
        song.OnlyTrack(0).Sequence(0, { 0xa1, 0x8f, 0x30, 0x7f });
        const Playback::DriverEntryPoints entry{ song.Descriptor().InitAddress(), song.Descriptor().UpdateAddress() };
        Playback::CorePlayer player(song.Image(), entry);
        ASSERT_TRUE(player.Init().Succeeded());
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(player.Update().Succeeded());
        const Playback::CallResult stop = player.Cpu().Call(song.Descriptor().StopAddress(), 0, Playback::CorePlayer::UpdateCycleLimit);
        ASSERT_TRUE(stop.Succeeded());
        const Playback::SidRegisters stopped = player.GetSidRegisters();
        EXPECT_EQ(stopped.Control(0), 0x20);
        EXPECT_EQ(stopped.ModeVolume(), 0x00);
        for (int frame = 0; frame < 10; ++frame)
            ASSERT_TRUE(player.Update().Succeeded());
        EXPECT_EQ(player.GetSidRegisters(), stopped);
    }

    // Stop holds the updates until the next init (the driver's design, section 3), and that init
    // starts the song afresh: whichever frame of a row the stop came in, also with the next row's
    // work begun for some tracks, the frames after it are those of the song played from its init.
    TEST(PlayerInit, InitAfterStopPlaysTheSongFromItsStart)
    {
        TestSong song = SongWithInstrument();
        song.Sequence(0, { 0xa1, 0x80, 0x30, 0x32, 0x34, 0x7f });   // every track, a note every row
        const std::size_t frames = 20;
        const Playback::PlaybackRun fresh = song.Play(frames);
        const Playback::DriverEntryPoints entry{ song.Descriptor().InitAddress(), song.Descriptor().UpdateAddress() };
        for (int stopAfter = 1; stopAfter <= 7; ++stopAfter)
        {
            Playback::CorePlayer player(song.Image(), entry);
            ASSERT_TRUE(player.Init().Succeeded());
            for (int frame = 0; frame < stopAfter; ++frame)
                ASSERT_TRUE(player.Update().Succeeded());
            ASSERT_TRUE(player.Cpu().Call(song.Descriptor().StopAddress(), 0, Playback::CorePlayer::UpdateCycleLimit).Succeeded());
            const Playback::SidRegisters stopped = player.GetSidRegisters();
            for (int frame = 0; frame < 3; ++frame)
                ASSERT_TRUE(player.Update().Succeeded());
            EXPECT_EQ(player.GetSidRegisters(), stopped) << "stopped after " << stopAfter;
            ASSERT_TRUE(player.Init().Succeeded());
            for (std::size_t frame = 0; frame < frames; ++frame)
            {
                ASSERT_TRUE(player.Update().Succeeded());
                EXPECT_EQ(player.GetSidRegisters(), fresh.m_Frames[frame]) << "stopped after " << stopAfter << ", frame " << frame;
            }
        }
    }

    // The player begins the next row's work for some tracks after the SID writes of the frame
    // before the row. A stop in between must still release the waveform that is sounding, not
    // the test bit of the oscillator reset that the next row's note brings.
    class PlayerStopBeforeARow : public testing::TestWithParam<int>
    {
    };

    TEST_P(PlayerStopBeforeARow, ReleasesTheSoundingWaveform)
    {
        const int track = GetParam();
        TestSong song = SongWithInstrument(0x10);
        song.OnlyTrack(track).Sequence(0, { 0xa1, 0x80, 0x30, 0x80, 0x32, 0x7f });
        const Playback::DriverEntryPoints entry{ song.Descriptor().InitAddress(), song.Descriptor().UpdateAddress() };
        Playback::CorePlayer player(song.Image(), entry);
        ASSERT_TRUE(player.Init().Succeeded());
        // Six frames of the first row: the test bit, then $41, then $21 held by the wave program.
        for (int frame = 0; frame < 6; ++frame)
            ASSERT_TRUE(player.Update().Succeeded());
        ASSERT_EQ(player.GetSidRegisters().Control(track), 0x21);
        ASSERT_TRUE(player.Cpu().Call(song.Descriptor().StopAddress(), 0, Playback::CorePlayer::UpdateCycleLimit).Succeeded());
        EXPECT_EQ(player.GetSidRegisters().Control(track), 0x20);
    }

    INSTANTIATE_TEST_SUITE_P(EveryTrack, PlayerStopBeforeARow, testing::Values(0, 1, 2));

    TEST(PlayerTempo, RowValuesAlternateForSwingAndWrapToTheStartRow)
    {
        TestSong song = SongWithInstrument();
        // Start row 3: rows of 2 and 4 frames, then the wrap at row 5 back to row 3.
        song.Row(Init, 0, { 0x03, 0x0f }).Row(Tempo, 3, { 0x01 }).Row(Tempo, 4, { 0x03 }).Row(Tempo, 5, { 0x7f });
        song.OnlyTrack(0).OrderList(0, { 0xa0, 0x00, 0xfe }).Sequence(0, { 0xa1, 0x80, 0x30, 0x31, 0x32, 0x33, 0x34, 0x7f });
        const Playback::PlaybackRun run = song.Play(14);
        ExpectNotesStartAt(run, 0, { { 0, 0x30 }, { 2, 0x31 }, { 6, 0x32 }, { 8, 0x33 }, { 12, 0x34 } });
    }

    // The Tempo command (type 254) acts for the whole song from the row that carries it, on
    // whichever track it stands. With a new note on every track on every row the player starts
    // some tracks' rows in the frame before the row and the others in the row's own first frame,
    // so each track is tried.
    class PlayerTempoCommand : public testing::TestWithParam<int>
    {
    protected:
        // Instrument 1, the default tempo (6 frames per row) and the command rows; the
        // parameter's track plays the sequence, the other two a new note on every row.
        TestSong Song(const std::vector<std::vector<std::uint8_t>>& inCommands, std::initializer_list<std::uint8_t> inSequence) const
        {
            TestSong song = SongWithInstrument();
            for (std::size_t row = 0; row < inCommands.size(); ++row)
                song.Row(Commands, static_cast<int>(row), { inCommands[row][0], inCommands[row][1], inCommands[row][2] });
            song.Sequence(0, inSequence).Sequence(1, { 0xa1, 0x80, 0x40, 0x41, 0x42, 0x43, 0x7f });
            for (int track = 0; track < 3; ++track)
            {
                if (track == GetParam())
                    song.OrderList(track, { 0xa0, 0x00, 0xfe });
                else
                    song.OrderList(track, { 0xa0, 0x01, 0xff, 0x00 });
            }
            return song;
        }
    };

    TEST_P(PlayerTempoCommand, HeldValueTimesItsRowAndEveryLaterOne)
    {
        // {254, 0, 2}: rows of 3 frames from row 1 on.
        const Playback::PlaybackRun run = Song({ { 0xfe, 0x00, 0x02 } }, { 0xa1, 0x80, 0x30, 0xc0, 0x80, 0x31, 0x32, 0x33, 0x34, 0x7f }).Play(16);
        ExpectNotesStartAt(run, GetParam(), { { 0, 0x30 }, { 6, 0x31 }, { 9, 0x32 }, { 12, 0x33 }, { 15, 0x34 } });
    }

    TEST_P(PlayerTempoCommand, HeldValueReplacesASwingProgram)
    {
        // The program alternates 2 and 4 frames from Tempo row 0; {254, 0, 0} holds 1 frame.
        TestSong song = Song({ { 0xfe, 0x00, 0x00 } }, { 0xa1, 0x80, 0x30, 0x31, 0xc0, 0x80, 0x32, 0x33, 0x34, 0x7f });
        song.Row(Tempo, 0, { 0x01 }).Row(Tempo, 1, { 0x03 }).Row(Tempo, 2, { 0x7f });
        const Playback::PlaybackRun run = song.Play(10);
        ExpectNotesStartAt(run, GetParam(), { { 0, 0x30 }, { 2, 0x31 }, { 6, 0x32 }, { 7, 0x33 }, { 8, 0x34 } });
    }

    TEST_P(PlayerTempoCommand, ProgramRestartsAtItsRowWithTheCarryingRowAndWrapsBackThere)
    {
        // A held 1 frame, then {254, 1, 8}: Tempo rows 8 and 9 give 2 and 4 frames, row 10 wraps
        // back to row 8 (not to the Init row's start row 0).
        TestSong song = Song({ { 0xfe, 0x00, 0x00 }, { 0xfe, 0x01, 0x08 } },
                             { 0xa1, 0x80, 0x30, 0xc0, 0x80, 0x31, 0xc1, 0x80, 0x32, 0x33, 0x34, 0x35, 0x36, 0x7f });
        song.Row(Tempo, 8, { 0x01 }).Row(Tempo, 9, { 0x03 }).Row(Tempo, 10, { 0x7f });
        const Playback::PlaybackRun run = song.Play(22);
        ExpectNotesStartAt(run, GetParam(), { { 0, 0x30 }, { 6, 0x31 }, { 7, 0x32 }, { 9, 0x33 }, { 13, 0x34 }, { 15, 0x35 }, { 19, 0x36 } });
    }

    TEST_P(PlayerTempoCommand, LeavesTheRunningSlideAlone)
    {
        // A slide of $100 per frame from the first frame; the tempo command on the next row,
        // which holds the note, changes only the timing.
        const Playback::PlaybackRun run = Song({ { 0x00, 0x01, 0x00 }, { 0xfe, 0x00, 0x02 } }, { 0xc0, 0xa1, 0x80, 0x30, 0xc1, 0x80, 0x7e, 0x31, 0x7f }).Play(10);
        ASSERT_EQ(run.m_Frames.size(), 10u);
        for (int frame = 0; frame < 9; ++frame)
            EXPECT_EQ(run.m_Frames[frame].Frequency(GetParam()), NoteFrequency(0x30) + (frame + 1) * 0x100) << frame;
        EXPECT_EQ(run.m_Frames[9].Frequency(GetParam()), NoteFrequency(0x31));
    }

    INSTANTIATE_TEST_SUITE_P(EveryTrack, PlayerTempoCommand, testing::Values(0, 1, 2));

    TEST(PlayerTempo, InitEndsAHeldTempo)
    {
        // Row 1 holds rows of 1 frame; started again, the song's first row lasts the 6 frames of
        // the tempo program.
        TestSong song = SongWithInstrument();
        song.Row(Commands, 0, { 0xfe, 0x00, 0x00 });
        song.OnlyTrack(0).OrderList(0, { 0xa0, 0x00, 0xfe }).Sequence(0, { 0xa1, 0x80, 0x30, 0xc0, 0x80, 0x31, 0x32, 0x7f });
        const Playback::DriverEntryPoints entry{ song.Descriptor().InitAddress(), song.Descriptor().UpdateAddress() };
        Playback::CorePlayer player(song.Image(), entry);
        ASSERT_TRUE(player.Init().Succeeded());
        for (int frame = 0; frame < 8; ++frame)
            ASSERT_TRUE(player.Update().Succeeded());
        ASSERT_EQ(player.GetSidRegisters().Frequency(0), NoteFrequency(0x32)) << "row 2 on frame 7";
        ASSERT_TRUE(player.Init().Succeeded());
        for (int frame = 0; frame < 6; ++frame)
        {
            ASSERT_TRUE(player.Update().Succeeded());
            EXPECT_EQ(player.GetSidRegisters().Frequency(0), NoteFrequency(0x30)) << frame;
        }
        ASSERT_TRUE(player.Update().Succeeded());
        EXPECT_EQ(player.GetSidRegisters().Frequency(0), NoteFrequency(0x31));
    }

    TEST(PlayerOrderList, TranspositionLoopAndEnd)
    {
        TestSong song = SongWithInstrument();
        // Sequence 0 untransposed, then sequence 1 two up, looping to position 2 (the transposition).
        song.OnlyTrack(0).OrderList(0, { 0xa0, 0x00, 0xa2, 0x01, 0xff, 0x02 });
        song.Sequence(0, { 0xa1, 0x80, 0x30, 0x7f }).Sequence(1, { 0xa1, 0x80, 0x40, 0x41, 0x7f });
        const Playback::PlaybackRun run = song.Play(36);
        ExpectNotesStartAt(run, 0, { { 0, 0x30 }, { 6, 0x42 }, { 12, 0x43 }, { 18, 0x42 }, { 24, 0x43 }, { 30, 0x42 } });
    }

    TEST(PlayerOrderList, EndMarkSilencesTheTrackForGood)
    {
        TestSong song = SongWithInstrument();
        song.OnlyTrack(0).OrderList(0, { 0xac, 0x00, 0xfe }).Sequence(0, { 0xa1, 0x80, 0x30, 0x7f });
        const Playback::PlaybackRun run = song.Play(60);
        ASSERT_EQ(run.m_Frames.size(), 60u);
        EXPECT_EQ(run.m_Frames[5].Control(0), 0x21);
        for (int frame = 6; frame < 60; ++frame)
        {
            EXPECT_EQ(run.m_Frames[frame].Control(0), 0x20) << frame;
            EXPECT_EQ(run.m_Frames[frame].Frequency(0), NoteFrequency(0x3c)) << frame;
        }
    }

    TEST(PlayerOrderList, DamagedOrderListsEndTheTrackInsteadOfHanging)
    {
        // A loop onto itself, a loop without a sequence, an empty sequence played forever, a
        // sequence index past the last slot, a slot without an end mark.
        std::vector<std::uint8_t> noEnd(256, 0xa3);
        for (const std::vector<std::uint8_t>& orderList :
             { std::vector<std::uint8_t>{ 0xff, 0x00 }, std::vector<std::uint8_t>{ 0xa0, 0xa5, 0xff, 0x01 },
               std::vector<std::uint8_t>{ 0xa0, 0x05, 0xff, 0x00 }, std::vector<std::uint8_t>{ 0xa0, 0x7f, 0xfe }, noEnd })
        {
            SCOPED_TRACE(orderList.size());
            TestSong song = SongWithInstrument();
            song.OnlyTrack(0).OrderListBytes(0, orderList).Sequence(5, { 0x7f });
            const Playback::PlaybackRun run = song.Play(30);
            ASSERT_EQ(run.m_Frames.size(), 30u);
            EXPECT_EQ(run.m_Frames.back().Control(0), 0x00);
        }
    }

    TEST(PlayerOrderList, EverySearchMayPassLoopsAndEmptySequencesAnew)
    {
        // Every sequence end reaches the next sequence through a loop (and an empty sequence 5):
        // the order list plays sequence 0 and sequence 1 by turns for as long as the song runs,
        // however many searches have passed loops before.
        for (const std::vector<std::uint8_t>& orderList :
             { std::vector<std::uint8_t>{ 0xa0, 0x00, 0xff, 0x05, 0xa0, 0x01, 0xff, 0x01 },
               std::vector<std::uint8_t>{ 0xa0, 0x00, 0x05, 0xff, 0x05, 0x01, 0xff, 0x01 } })
        {
            SCOPED_TRACE(orderList[2] == 0xff ? "loop" : "empty sequence and loop");
            TestSong song = SongWithInstrument();
            song.OnlyTrack(0).OrderListBytes(0, orderList).Sequence(5, { 0x7f });
            song.Sequence(0, { 0xa1, 0x80, 0x30, 0x7f }).Sequence(1, { 0xa1, 0x80, 0x32, 0x7f });
            const Playback::PlaybackRun run = song.Play(6 * 12);
            std::vector<std::pair<int, int>> starts;
            for (int row = 0; row < 12; ++row)
                starts.emplace_back(6 * row, row % 2 == 0 ? 0x30 : 0x32);
            ExpectNotesStartAt(run, 0, starts);
            EXPECT_EQ(run.m_Frames.back().Control(0) & 0x01, 0x01) << "the gate is still on";
        }
    }

    TEST(PlayerSequences, DurationsOfFifteenRowsAndIndependentTracks)
    {
        TestSong song = SongWithInstrument();
        // Track 0: a note of 16 rows, then one of 1 row, looping. Track 1: sequences of 1 and 3 rows.
        song.OrderList(0, { 0xa0, 0x00, 0xff, 0x00 }).OrderList(1, { 0xa0, 0x01, 0x02, 0xff, 0x00 }).OrderList(2, { 0xfe });
        song.Sequence(0, { 0xa1, 0x8f, 0x30, 0x80, 0x32, 0x7f });
        song.Sequence(1, { 0xa1, 0x80, 0x40, 0x7f }).Sequence(2, { 0xa1, 0x40, 0x82, 0x42, 0x7f });
        const Playback::PlaybackRun run = song.Play(6 * 18);
        ExpectNotesStartAt(run, 0, { { 0, 0x30 }, { 96, 0x32 }, { 102, 0x30 } });
        ExpectNotesStartAt(run, 1, { { 0, 0x40 }, { 6, 0x40 }, { 12, 0x42 }, { 30, 0x40 }, { 36, 0x40 }, { 42, 0x42 } });
    }

    TEST(PlayerSequences, PlayStateVariablesFollowTheSong)
    {
        TestSong song = SongWithInstrument();
        song.OnlyTrack(0).OrderList(0, { 0xa0, 0x00, 0xa3, 0x01, 0xfe });
        song.Sequence(0, { 0xa1, 0x81, 0x30, 0x7f }).Sequence(1, { 0xa1, 0x80, 0x30, 0x7f });
        const Playback::DriverEntryPoints entry{ song.Descriptor().InitAddress(), song.Descriptor().UpdateAddress() };
        Playback::CorePlayer player(song.Image(), entry);
        ASSERT_TRUE(player.Init().Succeeded());
        for (int frame = 0; frame < 13; ++frame)
            ASSERT_TRUE(player.Update().Succeeded());
        const auto& words = song.Descriptor().m_CommonWords;
        EXPECT_EQ(player.Ram().Read(words[9]), 1) << "sequence index";
        EXPECT_EQ(player.Ram().Read(words[6]), 4) << "order list position after sequence 1";
        EXPECT_EQ(player.Ram().Read(words[7]), 3) << "sequence cursor behind the first event";
        EXPECT_EQ(player.Ram().Read(words[10]), 3) << "transposition";
        EXPECT_EQ(player.Ram().Read(words[11]), 0xa1) << "instrument";
    }
}
