#include "drivers/test_song.h"

#include <gtest/gtest.h>

namespace DriverTest
{
    namespace
    {
        // Instrument 1: AD $09, SR $A0, wave row 1 ($41 pulse with gate, then halt), pulse row 0.
        TestSong PulseInstrumentSong()
        {
            TestSong song;
            song.Row(Instruments, 1, { 0x09, 0xa0, 0x00, 0x00, 0x00, 0x01 })
                .Row(Wave, 1, { 0x41, 0x00 })
                .Row(Wave, 2, { 0x7f, 0x02 })
                .Row(Pulse, 0, { 0x88, 0x00, 0x00 });
            return song;
        }
    }

    TEST(PlayerNotes, NoteWithInstrumentSoundsItsFrequencyWaveAndEnvelope)
    {
        TestSong song = PulseInstrumentSong();
        song.OnlyTrack(0).OrderList(0, { 0xa0, 0x00, 0xff, 0x00 }).Sequence(0, { 0xa1, 0x80, 0x30, 0x7f });
        const Playback::PlaybackRun run = song.Play(8);
        ASSERT_EQ(run.m_Frames.size(), 8u);
        const Playback::SidRegisters& first = run.m_Frames[0];
        EXPECT_EQ(first.Frequency(0), NoteFrequency(0x30));
        EXPECT_EQ(first.Control(0), 0x41);
        EXPECT_EQ(first.AttackDecay(0), 0x09);
        EXPECT_EQ(first.SustainRelease(0), 0xa0);
        EXPECT_EQ(first.PulseWidth(0), 0x800);
        EXPECT_EQ(first.ModeVolume(), 0x0f);
        for (const auto& frame : run.m_Frames)
            std::printf("%s\n", Playback::DescribeRegisters(frame).c_str());
    }
}
