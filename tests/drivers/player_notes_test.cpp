#include "drivers/test_song.h"
#include "playback/sidplayfp_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace DriverTest
{
    TEST(PlayerNotes, NoteWithInstrumentSoundsItsFrequencyWaveAndEnvelope)
    {
        TestSong song = SongWithInstrument();
        song.OnlyTrack(0).Sequence(0, { 0xa1, 0x8f, 0x30, 0x7f });
        const Playback::PlaybackRun run = song.Play(3);
        ASSERT_EQ(run.m_Frames.size(), 3u);
        const Playback::SidRegisters& first = run.m_Frames[0];
        EXPECT_EQ(first.Frequency(0), NoteFrequency(0x30));
        EXPECT_EQ(first.Control(0), 0x41);
        EXPECT_EQ(first.AttackDecay(0), 0x09);
        EXPECT_EQ(first.SustainRelease(0), 0xa0);
        EXPECT_EQ(first.PulseWidth(0), 0x800);
        EXPECT_EQ(first.ModeVolume(), 0x0f);
        EXPECT_EQ(run.m_Frames[1].Control(0), 0x21);
        EXPECT_EQ(run.m_Frames[2].Control(0), 0x21);
        EXPECT_EQ(first.Control(1), 0x00);
    }

    TEST(PlayerNotes, TranspositionAddsHalfStepsAndThePitchStaysInTheTable)
    {
        struct Case
        {
            std::uint8_t m_Note, m_Transposition;
            int m_Index;
        };
        for (const Case& c : { Case{ 0x30, 0xa0, 0x30 }, Case{ 0x30, 0xac, 0x3c }, Case{ 0x30, 0x94, 0x24 },
                               Case{ 0x6f, 0xa0, 95 }, Case{ 0x50, 0xbf, 95 }, Case{ 0x05, 0x80, 0 }, Case{ 0x01, 0xa0, 1 } })
        {
            SCOPED_TRACE("note " + std::to_string(c.m_Note) + " transposition " + std::to_string(c.m_Transposition));
            TestSong song = SongWithInstrument();
            song.OnlyTrack(0).OrderList(0, { c.m_Transposition, 0x00, 0xfe }).Sequence(0, { 0xa1, 0x80, c.m_Note, 0x7f });
            EXPECT_EQ(song.Play(1).m_Frames.at(0).Frequency(0), NoteFrequency(c.m_Index));
        }
    }

    TEST(PlayerNotes, NoteOffReleasesAndHoldChangesNothing)
    {
        TestSong song = SongWithInstrument();
        // Row 0 note $30, rows 1-2 hold, row 3 off, rows 4-5 stay off, row 6 note $32 without instrument byte.
        song.OnlyTrack(0).Sequence(0, { 0xa1, 0x80, 0x30, 0x81, 0x7e, 0x82, 0x00, 0x80, 0x32, 0x7f });
        const Playback::PlaybackRun run = song.Play(40);
        ASSERT_EQ(run.m_Frames.size(), 40u);
        for (int frame = 1; frame < 18; ++frame)
        {
            EXPECT_EQ(run.m_Frames[frame].Control(0), 0x21) << frame;
            EXPECT_EQ(run.m_Frames[frame].Frequency(0), NoteFrequency(0x30)) << frame;
        }
        for (int frame = 18; frame < 36; ++frame)
            EXPECT_EQ(run.m_Frames[frame].Control(0), 0x20) << frame;
        // The instrument chosen before plays the later note: its wave program restarts.
        EXPECT_EQ(run.m_Frames[36].Control(0), 0x41);
        EXPECT_EQ(run.m_Frames[36].Frequency(0), NoteFrequency(0x32));
        EXPECT_EQ(run.m_Frames[36].AttackDecay(0), 0x09);
    }

    TEST(PlayerNotes, TiedNoteChangesPitchWithoutRestartingTheInstrument)
    {
        struct Case
        {
            std::uint8_t m_SecondDuration;
            std::uint8_t m_ControlAtSecondNote;
        };
        // Untied, the second note restarts the wave program ($41); tied, the program goes on ($21).
        for (const Case& c : { Case{ 0x81, 0x41 }, Case{ 0x91, 0x21 } })
        {
            SCOPED_TRACE(c.m_SecondDuration);
            TestSong song = SongWithInstrument();
            song.OnlyTrack(0).Sequence(0, { 0xa1, 0x81, 0x30, c.m_SecondDuration, 0x34, 0x7f });
            const Playback::PlaybackRun run = song.Play(13);
            ASSERT_EQ(run.m_Frames.size(), 13u);
            EXPECT_EQ(run.m_Frames[11].Frequency(0), NoteFrequency(0x30));
            EXPECT_EQ(run.m_Frames[12].Frequency(0), NoteFrequency(0x34));
            EXPECT_EQ(run.m_Frames[12].Control(0), c.m_ControlAtSecondNote);
        }
    }

    TEST(PlayerNotes, OscillatorResetWritesTheTestBitOnTheFirstFrame)
    {
        TestSong song = SongWithInstrument(0x10);
        song.OnlyTrack(0).Sequence(0, { 0xa1, 0x8f, 0x30, 0x7f });
        const Playback::PlaybackRun run = song.Play(3);
        ASSERT_EQ(run.m_Frames.size(), 3u);
        EXPECT_EQ(run.m_Frames[0].Control(0), 0x09);
        EXPECT_EQ(run.m_Frames[1].Control(0), 0x41);
        EXPECT_EQ(run.m_Frames[2].Control(0), 0x21);
    }

    TEST(PlayerNotes, FilterFlagStartsTheFilterProgramAtTheInstrumentsRow)
    {
        for (std::uint8_t flags : { 0x00, 0x40 })
        {
            SCOPED_TRACE(flags);
            TestSong song = SongWithInstrument(flags, 3);
            song.Row(Filter, 3, { 0x9a, 0xbc, 0xf1 }).OnlyTrack(0).Sequence(0, { 0xa1, 0x8f, 0x30, 0x7f });
            const Playback::SidRegisters frame = song.Play(1).m_Frames.at(0);
            EXPECT_EQ(frame.ResonanceRouting(), flags != 0 ? 0xf1 : 0x00);
            EXPECT_EQ(frame.ModeVolume(), flags != 0 ? 0x1f : 0x0f);
        }
    }

    struct HardRestartCase
    {
        std::uint8_t m_Tempo;
        std::vector<int> m_RestartFrames;   // frames with the gate off before the second note
        int m_SecondNoteFrame;
    };

    TEST(PlayerNotes, HardRestartComesTwoFramesBeforeTheNoteOrAsManyAsTheRowAllows)
    {
        const HardRestartCase cases[] = {
            { 0x05, { 4, 5 }, 6 }, { 0x02, { 1, 2 }, 3 }, { 0x01, { 1 }, 2 }, { 0x00, {}, 1 },
        };
        for (const HardRestartCase& c : cases)
        {
            SCOPED_TRACE("tempo " + std::to_string(c.m_Tempo));
            TestSong song = SongWithInstrument(0x82);
            song.Row(HR, 2, { 0x0a, 0x0b }).Row(Tempo, 0, { c.m_Tempo }).OnlyTrack(0);
            song.OrderList(0, { 0xa0, 0x00, 0xfe }).Sequence(0, { 0xa1, 0x80, 0x30, 0x32, 0x7f });
            const Playback::PlaybackRun run = song.Play(c.m_SecondNoteFrame + 1);
            ASSERT_EQ(run.m_Frames.size(), static_cast<std::size_t>(c.m_SecondNoteFrame + 1));
            for (int frame = 0; frame < c.m_SecondNoteFrame; ++frame)
            {
                const bool restart = std::find(c.m_RestartFrames.begin(), c.m_RestartFrames.end(), frame) != c.m_RestartFrames.end();
                const Playback::SidRegisters& registers = run.m_Frames[frame];
                EXPECT_EQ(registers.Control(0) & 0x01, restart ? 0 : 1) << "frame " << frame;
                EXPECT_EQ(registers.AttackDecay(0), restart ? 0x0a : 0x09) << "frame " << frame;
                EXPECT_EQ(registers.SustainRelease(0), restart ? 0x0b : 0xa0) << "frame " << frame;
            }
            const Playback::SidRegisters& note = run.m_Frames[c.m_SecondNoteFrame];
            EXPECT_EQ(note.Control(0), 0x41);
            EXPECT_EQ(note.AttackDecay(0), 0x09);
            EXPECT_EQ(note.Frequency(0), NoteFrequency(0x32));
        }
    }

    TEST(PlayerNotes, LegatoInstrumentKeepsTheGateOnThroughTheHardRestart)
    {
        // Flag $20 with $80: the HR row's AD/SR two frames before the note, the gate stays on.
        TestSong song = SongWithInstrument(0xa2);
        song.Row(HR, 2, { 0x0a, 0x0b }).OnlyTrack(0).OrderList(0, { 0xa0, 0x00, 0xfe }).Sequence(0, { 0xa1, 0x80, 0x30, 0x32, 0x7f });
        const Playback::PlaybackRun run = song.Play(7);
        ASSERT_EQ(run.m_Frames.size(), 7u);
        for (int frame = 0; frame < 6; ++frame)
        {
            EXPECT_EQ(run.m_Frames[frame].Control(0) & 1, 1) << "frame " << frame;
            EXPECT_EQ(run.m_Frames[frame].AttackDecay(0), frame >= 4 ? 0x0a : 0x09) << "frame " << frame;
        }
        EXPECT_EQ(run.m_Frames[6].Control(0), 0x41);
        EXPECT_EQ(run.m_Frames[6].AttackDecay(0), 0x09);
        EXPECT_EQ(run.m_Frames[6].SustainRelease(0), 0xa0);
        EXPECT_EQ(run.m_Frames[6].Frequency(0), NoteFrequency(0x32));
    }

    TEST(PlayerNotes, HardRestartLooksAcrossTheSequenceEnd)
    {
        TestSong song = SongWithInstrument(0x80);
        song.OnlyTrack(0).OrderList(0, { 0xa0, 0x00, 0x01, 0xfe });
        song.Sequence(0, { 0xa1, 0x80, 0x30, 0x7f }).Sequence(1, { 0x80, 0x32, 0x7f });
        const Playback::PlaybackRun run = song.Play(7);
        ASSERT_EQ(run.m_Frames.size(), 7u);
        EXPECT_EQ(run.m_Frames[3].Control(0) & 1, 1);
        EXPECT_EQ(run.m_Frames[4].Control(0) & 1, 0);
        EXPECT_EQ(run.m_Frames[4].AttackDecay(0), 0x0f); // HR row 0 as shipped
        EXPECT_EQ(run.m_Frames[5].Control(0) & 1, 0);
        EXPECT_EQ(run.m_Frames[6].Control(0), 0x41);
        EXPECT_EQ(run.m_Frames[6].Frequency(0), NoteFrequency(0x32));
    }

    TEST(PlayerNotes, NoHardRestartBeforeTiedNotesHoldsAndOtherInstruments)
    {
        // The second row: a tied note, a hold, a note of instrument 2 (no hard restart flag).
        for (const std::vector<std::uint8_t>& second : { std::vector<std::uint8_t>{ 0x90, 0x32 }, std::vector<std::uint8_t>{ 0x7e },
                                                         std::vector<std::uint8_t>{ 0xa2, 0x32 } })
        {
            SCOPED_TRACE(second.size());
            TestSong song = SongWithInstrument(0x80);
            song.Row(Instruments, 2, { 0x09, 0xa0, 0x00, 0x00, 0x00, 0x01 }).OnlyTrack(0).OrderList(0, { 0xa0, 0x00, 0xfe });
            std::vector<std::uint8_t> bytes = second;
            bytes.insert(bytes.begin(), { 0xa1, 0x80, 0x30 });
            bytes.push_back(0x7f);
            song.SequenceBytes(0, bytes);
            const Playback::PlaybackRun run = song.Play(6);
            ASSERT_EQ(run.m_Frames.size(), 6u);
            for (int frame = 0; frame < 6; ++frame)
                EXPECT_EQ(run.m_Frames[frame].Control(0) & 1, 1) << "frame " << frame;
        }
    }
}

namespace DriverTest
{
    // The sustain/release register carries the instrument's release only while the gate is off,
    // be it by note $00 or by a wave row without the gate bit; with the gate on the release nibble
    // is 0 (the release applies only after the gate-off, so the sound is the same).
    TEST(PlayerNotes, ReleaseNibbleGoesOutWithTheGateOff)
    {
        TestSong byNote = SongWithInstrument();
        byNote.Row(Instruments, 1, { 0x09, 0xa6, 0x00, 0x00, 0x00, 0x01 }).OnlyTrack(0);
        byNote.Sequence(0, { 0xa1, 0x80, 0x30, 0x00, 0x7f });
        const Playback::PlaybackRun noteRun = byNote.Play(12);
        ASSERT_EQ(noteRun.m_Frames.size(), 12u);
        for (std::size_t frame = 0; frame < 12; ++frame)
        {
            EXPECT_EQ(noteRun.m_Frames[frame].Control(0) & 1, frame < 6 ? 1 : 0) << frame;
            EXPECT_EQ(noteRun.m_Frames[frame].SustainRelease(0), frame < 6 ? 0xa0 : 0xa6) << frame;
        }

        TestSong byWave = SongWithInstrument();
        byWave.Row(Instruments, 1, { 0x09, 0xa6, 0x00, 0x00, 0x00, 0x01 }).Row(Wave, 2, { 0x20, 0x00 }).OnlyTrack(0);
        byWave.Sequence(0, { 0xa1, 0x80, 0x30, 0x7f });
        const Playback::PlaybackRun waveRun = byWave.Play(3);
        ASSERT_EQ(waveRun.m_Frames.size(), 3u);
        EXPECT_EQ(waveRun.m_Frames[0].Control(0), 0x41);
        EXPECT_EQ(waveRun.m_Frames[0].SustainRelease(0), 0xa0);
        EXPECT_EQ(waveRun.m_Frames[1].Control(0), 0x20);
        EXPECT_EQ(waveRun.m_Frames[1].SustainRelease(0), 0xa6);
    }

    // Heard in libsidplayfp, whose SID models the envelope's rate counter: after the hard
    // restart, a note's attack must begin with the update that sets its gate. A write order that
    // lets the rate counter run past the attack's rate first holds the attack back by a whole
    // round of the counter (32,768 cycles, some 1,470 samples at 44.1 kHz), more than a frame.
    // Each note (attack 1, release 6) sounds for a row and is released for three, so that the
    // voice is silent when the hard restart comes.
    TEST(PlayerNotes, EveryAttackBeginsInTheFrameOfItsGateOn)
    {
        TestSong song = SongWithInstrument(0x80);
        song.Row(Instruments, 1, { 0x19, 0xa6, 0x80, 0x00, 0x00, 0x01 }).OnlyTrack(0);
        song.Sequence(0, { 0xa1, 0x80, 0x30, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00, 0x37, 0x00, 0x00, 0x00, 0x7f });
        constexpr std::size_t FrameCount = 400;
        const Playback::RenderedPlayback rendering =
            Playback::RenderInSidplayfp(song.Image(), { song.Descriptor().InitAddress(), song.Descriptor().UpdateAddress() }, FrameCount);
        ASSERT_TRUE(rendering.m_Run.Completed()) << rendering.m_Run.m_Failure;
        ASSERT_EQ(rendering.m_SamplesBeforeUpdate.size(), FrameCount);
        const std::vector<std::int16_t>& samples = rendering.m_Samples;

        // The update of a gate-on frame ends within SamplesPerRead samples after its mark; up to
        // then the voice is silent and the output holds one level. The attack is heard where the
        // output leaves that level; it must come within half a frame after the update.
        constexpr int Threshold = 200;
        constexpr std::size_t Frame = Playback::RenderedPlayback::SampleRate / 50;
        const auto departs = [&](std::size_t inSample, std::size_t inMark) { return std::abs(samples[inSample] - samples[inMark]) >= Threshold; };
        int gateOns = 0;
        for (std::size_t frame = 24; frame < FrameCount; ++frame)
        {
            if ((rendering.m_Run.m_Frames[frame].Control(0) & 1) == 0 || (rendering.m_Run.m_Frames[frame - 1].Control(0) & 1) != 0)
                continue;
            ++gateOns;
            const std::size_t mark = rendering.m_SamplesBeforeUpdate[frame];
            ASSERT_LT(mark + 2 * Frame, samples.size());
            for (std::size_t sample = mark - Frame; sample < mark; ++sample)
                ASSERT_FALSE(departs(sample, mark)) << "the voice sounds before the gate-on of frame " << frame;
            std::size_t onset = mark;
            while (onset < mark + 2 * Frame && !departs(onset, mark))
                ++onset;
            EXPECT_LT(onset - mark, Playback::RenderedPlayback::SamplesPerRead + Frame / 2) << "gate on in frame " << frame;
        }
        EXPECT_GE(gateOns, 15);
    }
}
