#include "drivers/test_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace DriverTest
{
    namespace
    {
        // Instrument 1 with its wave program at row 1 and pulse program at row 0 as given; one
        // long note of inNote (transposed by inTransposition) on track 0.
        TestSong ProgramSong(const std::vector<std::vector<std::uint8_t>>& inWaveRows, const std::vector<std::vector<std::uint8_t>>& inPulseRows,
                             std::uint8_t inNote = 0x30, std::uint8_t inTransposition = 0xa0)
        {
            TestSong song;
            song.Row(Instruments, 1, { 0x09, 0xa0, 0x00, 0x00, 0x00, 0x01 });
            for (std::size_t row = 0; row < inWaveRows.size(); ++row)
                song.Row(Wave, static_cast<int>(row + 1), { inWaveRows[row][0], inWaveRows[row][1] });
            for (std::size_t row = 0; row < inPulseRows.size(); ++row)
                song.Row(Pulse, static_cast<int>(row), { inPulseRows[row][0], inPulseRows[row][1], inPulseRows[row][2] });
            song.OnlyTrack(0).OrderList(0, { inTransposition, 0x00, 0xfe }).Sequence(0, { 0xa1, 0x8f, inNote, 0x7f });
            return song;
        }

        std::vector<std::uint8_t> Controls(const Playback::PlaybackRun& inRun, std::size_t inCount)
        {
            std::vector<std::uint8_t> controls;
            for (std::size_t frame = 0; frame < inCount && frame < inRun.m_Frames.size(); ++frame)
                controls.push_back(inRun.m_Frames[frame].Control(0));
            return controls;
        }

        std::vector<std::uint16_t> Notes(const std::vector<int>& inNotes)
        {
            std::vector<std::uint16_t> frequencies;
            for (int note : inNotes)
                frequencies.push_back(NoteFrequency(note));
            return frequencies;
        }
    }

    TEST(PlayerWaveProgram, NoteColumnIsRelativeNegativeKeptOrAbsolute)
    {
        // +12, -12 ($74), $80 keeps the note of the row before, $A0 is absolute note $20.
        const TestSong song = ProgramSong({ { 0x41, 0x0c }, { 0x41, 0x74 }, { 0x41, 0x80 }, { 0x41, 0xa0 }, { 0x41, 0x00 }, { 0x7f, 0x06 } }, {},
                                          0x30, 0xa2);
        const Playback::PlaybackRun run = song.Play(7);
        EXPECT_EQ(Frequencies(run, 0, 0, 6), Notes({ 0x3e, 0x26, 0x26, 0x20, 0x32, 0x32, 0x32 }));
    }

    TEST(PlayerWaveProgram, JumpRunsItsTargetInTheSameFrame)
    {
        const TestSong song = ProgramSong({ { 0x41, 0x00 }, { 0x21, 0x01 }, { 0x11, 0x02 }, { 0x7f, 0x02 } }, {});
        const Playback::PlaybackRun run = song.Play(7);
        EXPECT_EQ(Controls(run, 7), (std::vector<std::uint8_t>{ 0x41, 0x21, 0x11, 0x21, 0x11, 0x21, 0x11 }));
        EXPECT_EQ(Frequencies(run, 0, 0, 6), Notes({ 0x30, 0x31, 0x32, 0x31, 0x32, 0x31, 0x32 }));
    }

    TEST(PlayerWaveProgram, JumpOntoAJumpRowHaltsTheProgram)
    {
        for (const std::vector<std::vector<std::uint8_t>>& rows :
             { std::vector<std::vector<std::uint8_t>>{ { 0x41, 0x00 }, { 0x7f, 0x02 } },
               std::vector<std::vector<std::uint8_t>>{ { 0x41, 0x00 }, { 0x7f, 0x03 }, { 0x7f, 0x01 } } })
        {
            SCOPED_TRACE(rows.size());
            const Playback::PlaybackRun run = ProgramSong(rows, {}).Play(6);
            EXPECT_EQ(Controls(run, 6), std::vector<std::uint8_t>(6, 0x41));
        }
    }

    TEST(PlayerWaveProgram, ZeroWaveformKeepsTheWaveformAndTheZeroRowPausesTheProgram)
    {
        // {$00, $00} changes nothing for its frame, {$00, n} only the note; the programs that
        // convert GoatTracker 2's delay and command rows rely on this.
        const TestSong song = ProgramSong({ { 0x41, 0x0c }, { 0x00, 0x00 }, { 0x00, 0x00 }, { 0x21, 0x00 }, { 0x00, 0x07 }, { 0x7f, 0x05 } }, {});
        const Playback::PlaybackRun run = song.Play(7);
        EXPECT_EQ(Controls(run, 7), (std::vector<std::uint8_t>{ 0x41, 0x41, 0x41, 0x21, 0x21, 0x21, 0x21 }));
        EXPECT_EQ(Frequencies(run, 0, 0, 6), Notes({ 0x3c, 0x3c, 0x3c, 0x30, 0x37, 0x37, 0x37 }));
    }

    TEST(PlayerWaveProgram, LoopBackOntoAPauseRowRunsOnWhileARowInItChangesSomething)
    {
        // A jump back onto a pause row repeats the rows up to the jump; only when all of them
        // are pauses does nothing change any more. A note or a waveform between keeps the loop
        // sounding as it runs, frame by frame.
        struct Case
        {
            const char* m_Name;
            std::vector<std::vector<std::uint8_t>> m_Rows;
            std::vector<std::uint8_t> m_Controls;
            std::vector<int> m_Notes;
        };
        const std::vector<Case> cases = {
            { "notes", { { 0x41, 0x00 }, { 0x00, 0x00 }, { 0x00, 0x07 }, { 0x00, 0x0c }, { 0x7f, 0x02 } },
              std::vector<std::uint8_t>(9, 0x41), { 0x30, 0x30, 0x37, 0x3c, 0x3c, 0x37, 0x3c, 0x3c, 0x37 } },
            { "waveforms", { { 0x41, 0x00 }, { 0x00, 0x00 }, { 0x21, 0x00 }, { 0x41, 0x00 }, { 0x7f, 0x02 } },
              { 0x41, 0x41, 0x21, 0x41, 0x41, 0x21, 0x41, 0x41, 0x21 }, std::vector<int>(9, 0x30) },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_Name);
            const Playback::PlaybackRun run = ProgramSong(c.m_Rows, {}).Play(9);
            EXPECT_EQ(Controls(run, 9), c.m_Controls);
            EXPECT_EQ(Frequencies(run, 0, 0, 8), Notes(c.m_Notes));
        }
    }

    TEST(PlayerWaveProgram, PauseRowsLeaveTheGateMaskAndTheSlideWorking)
    {
        // A note off during the pause clears the gate of the kept waveform; a slide goes on
        // moving the pitch while the program pauses.
        TestSong song = ProgramSong({ { 0x41, 0x00 }, { 0x00, 0x00 }, { 0x00, 0x00 }, { 0x00, 0x00 }, { 0x7f, 0x04 } }, {});
        song.Row(Commands, 1, { 0x00, 0x00, 0x10 }).Sequence(0, { 0xc1, 0xa1, 0x80, 0x30, 0x8f, 0x00, 0x7f });
        const Playback::PlaybackRun run = song.Play(10);
        EXPECT_EQ(Controls(run, 10), (std::vector<std::uint8_t>{ 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x40, 0x40, 0x40, 0x40 }));
        const std::uint16_t note = NoteFrequency(0x30);
        for (std::size_t frame = 0; frame < run.m_Frames.size(); ++frame)
            EXPECT_EQ(run.m_Frames[frame].Frequency(0), note + 0x10 * (frame + 1)) << "frame " << frame;
    }

    TEST(PlayerWaveProgram, GateMaskClearsTheGateBitAfterANoteOff)
    {
        TestSong song = ProgramSong({ { 0x41, 0x00 }, { 0x21, 0x00 }, { 0x7f, 0x01 } }, {});
        song.Sequence(0, { 0xa1, 0x80, 0x30, 0x8f, 0x00, 0x7f });
        const Playback::PlaybackRun run = song.Play(10);
        EXPECT_EQ(Controls(run, 10), (std::vector<std::uint8_t>{ 0x41, 0x21, 0x41, 0x21, 0x41, 0x21, 0x40, 0x20, 0x40, 0x20 }));
    }

    TEST(PlayerPulseProgram, SetThenTwelveBitModulationForItsFrameCount)
    {
        const TestSong song = ProgramSong({ { 0x41, 0x00 }, { 0x7f, 0x01 } },
                                          { { 0x84, 0x00, 0x00 }, { 0x00, 0x10, 0x03 }, { 0x0f, 0xf0, 0x02 }, { 0x8f, 0xf0, 0x00 }, { 0x00, 0x20, 0x01 },
                                            { 0x00, 0x01, 0x00 } });
        const Playback::PlaybackRun run = song.Play(10);
        std::vector<std::uint16_t> widths;
        for (const auto& frame : run.m_Frames)
            widths.push_back(frame.PulseWidth(0));
        // Set, +$10 three times, -$10 twice, set $FF0, +$20 wrapping to $010, halt on a row of no frames.
        EXPECT_EQ(widths, (std::vector<std::uint16_t>{ 0x400, 0x410, 0x420, 0x430, 0x420, 0x410, 0xff0, 0x010, 0x010, 0x010 }));
    }

    struct PulseStepCase
    {
        std::uint16_t m_Start;  // 12-bit width the set row gives
        std::uint16_t m_Step;   // 12-bit two's-complement step of the modulation row
    };

    // A modulation adds its 12-bit step to the 12-bit width every frame, wrapping in 12 bits (the
    // driver's pulse row definition): the high register follows whenever a step carries or
    // borrows into bits 8-11, for small steps up and down, steps with a high part, the half-way
    // step and wraps past $FFF and below 0. The high register holds nothing above bit 3.
    TEST(PlayerPulseProgram, ModulationCarriesIntoTheHighBitsBothWays)
    {
        const PulseStepCase cases[] = { { 0x4f8, 0x004 }, { 0x504, 0xffc }, { 0x0f0, 0x120 }, { 0xf80, 0xd00 },
                                        { 0x008, 0xff0 }, { 0xff8, 0x010 }, { 0x100, 0x800 }, { 0x7ff, 0xf01 } };
        constexpr int Frames = 4;
        for (const PulseStepCase& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_Start) + " + " + std::to_string(c.m_Step));
            const TestSong song = ProgramSong({ { 0x41, 0x00 }, { 0x7f, 0x01 } },
                                              { { static_cast<std::uint8_t>(0x80 | c.m_Start >> 8), static_cast<std::uint8_t>(c.m_Start), 0x00 },
                                                { static_cast<std::uint8_t>(c.m_Step >> 8), static_cast<std::uint8_t>(c.m_Step), Frames },
                                                { 0x00, 0x00, 0x00 } });
            const Playback::PlaybackRun run = song.Play(Frames + 2);
            ASSERT_EQ(run.m_Frames.size(), static_cast<std::size_t>(Frames + 2));
            for (int frame = 0; frame < Frames + 2; ++frame)
            {
                const int steps = std::min(frame, Frames);  // the row of no frames halts the program
                const std::uint16_t width = static_cast<std::uint16_t>((c.m_Start + steps * c.m_Step) & 0xfff);
                EXPECT_EQ(run.m_Frames[frame].Voice(0, 2), width & 0xff) << frame;
                EXPECT_EQ(run.m_Frames[frame].Voice(0, 3), width >> 8) << frame;
            }
        }
    }

    TEST(PlayerPulseProgram, JumpRunsItsTargetAndSelfJumpHalts)
    {
        const TestSong song = ProgramSong({ { 0x41, 0x00 }, { 0x7f, 0x01 } },
                                          { { 0x81, 0x00, 0x00 }, { 0x82, 0x00, 0x00 }, { 0x7f, 0x00, 0x00 }, { 0x7f, 0x00, 0x03 } });
        const Playback::PlaybackRun run = song.Play(6);
        std::vector<std::uint16_t> widths;
        for (const auto& frame : run.m_Frames)
            widths.push_back(frame.PulseWidth(0));
        EXPECT_EQ(widths, (std::vector<std::uint16_t>{ 0x100, 0x200, 0x100, 0x200, 0x100, 0x200 }));
        const TestSong halting = ProgramSong({ { 0x41, 0x00 }, { 0x7f, 0x01 } }, { { 0x83, 0x00, 0x00 }, { 0x7f, 0x00, 0x01 } });
        for (const auto& frame : halting.Play(4).m_Frames)
            EXPECT_EQ(frame.PulseWidth(0), 0x300);
    }

    struct CutoffCase
    {
        std::uint8_t m_A, m_B;
        std::uint8_t m_High, m_Low;
    };

    TEST(PlayerFilterProgram, SetWritesPassbandCutoffSplitAndRouting)
    {
        for (const CutoffCase& c : { CutoffCase{ 0x9a, 0xbc, 0xab, 0x06 }, CutoffCase{ 0xc0, 0x01, 0x00, 0x00 }, CutoffCase{ 0xa0, 0x0f, 0x00, 0x07 },
                                     CutoffCase{ 0xff, 0xff, 0xff, 0x07 } })
        {
            SCOPED_TRACE(c.m_A * 256 + c.m_B);
            TestSong song = SongWithInstrument(0x40, 3);
            song.Row(Filter, 3, { c.m_A, c.m_B, 0xf3 }).OnlyTrack(0).Sequence(0, { 0xa1, 0x8f, 0x30, 0x7f });
            const Playback::SidRegisters frame = song.Play(1).m_Frames.at(0);
            EXPECT_EQ(frame.Voice(0, 0x16), c.m_High);
            EXPECT_EQ(frame.Voice(0, 0x15), c.m_Low);
            EXPECT_EQ(frame.ResonanceRouting(), 0xf3);
            EXPECT_EQ(frame.ModeVolume(), (c.m_A & 0x70) | 0x0f);
        }
    }

    // The driver's Filter table has 128 rows: a program that runs past the last row goes on at
    // row 0, as the row counter of a table of that size wraps.
    TEST(PlayerFilterProgram, RowsWrapAtTheEndOfTheTable)
    {
        TestSong song = SongWithInstrument(0x40, 127);
        song.Row(Filter, 127, { 0x90, 0x10, 0x01 }).Row(Filter, 0, { 0xa0, 0x20, 0x02 }).Row(Filter, 1, { 0x7f, 0x00, 0x01 });
        song.OnlyTrack(0).Sequence(0, { 0xa1, 0x8f, 0x30, 0x7f });
        const Playback::PlaybackRun run = song.Play(4);
        ASSERT_EQ(run.m_Frames.size(), 4u);
        EXPECT_EQ(run.m_Frames[0].ModeVolume(), 0x1f);
        EXPECT_EQ(run.m_Frames[0].ResonanceRouting(), 0x01);
        for (std::size_t frame = 1; frame < 4; ++frame)
        {
            EXPECT_EQ(run.m_Frames[frame].ModeVolume(), 0x2f) << frame;
            EXPECT_EQ(run.m_Frames[frame].ResonanceRouting(), 0x02) << frame;
            EXPECT_EQ(run.m_Frames[frame].Cutoff(), 0x020 >> 1) << frame;
        }
    }

    TEST(PlayerFilterProgram, ModulationRunsOneFrameMoreThanItsCountAndJumps)
    {
        TestSong song = SongWithInstrument(0x40, 3);
        // Set $ABC, add $010 for 3 frames, subtract $100 once, then jump back to the modulation.
        song.Row(Filter, 3, { 0x9a, 0xbc, 0xf1 }).Row(Filter, 4, { 0x00, 0x10, 0x02 }).Row(Filter, 5, { 0x0f, 0x00, 0x00 }).Row(Filter, 6, { 0x7f, 0x00, 0x04 });
        song.OnlyTrack(0).Sequence(0, { 0xa1, 0x8f, 0x30, 0x7f });
        const Playback::PlaybackRun run = song.Play(9);
        const std::vector<int> twelveBit{ 0xabc, 0xacc, 0xadc, 0xaec, 0x9ec, 0x9fc, 0xa0c, 0xa1c, 0x91c };
        ASSERT_EQ(run.m_Frames.size(), twelveBit.size());
        for (std::size_t frame = 0; frame < twelveBit.size(); ++frame)
        {
            EXPECT_EQ(run.m_Frames[frame].Voice(0, 0x16), twelveBit[frame] >> 4) << "frame " << frame;
            EXPECT_EQ(run.m_Frames[frame].Voice(0, 0x15), (twelveBit[frame] >> 1) & 7) << "frame " << frame;
        }
    }

    TEST(PlayerFilterProgram, KeepsRunningThroughNotesOfInstrumentsWithoutTheFlag)
    {
        TestSong song = SongWithInstrument(0x40, 3);
        song.Row(Instruments, 2, { 0x09, 0xa0, 0x00, 0x00, 0x00, 0x01 });
        song.Row(Filter, 3, { 0x90, 0x00, 0x01 }).Row(Filter, 4, { 0x00, 0x01, 0xff });
        // Track 0 starts the program, track 1 plays a note of an instrument without the flag.
        song.OrderList(0, { 0xa0, 0x00, 0xfe }).OrderList(1, { 0xa0, 0x01, 0xfe }).OrderList(2, { 0xfe });
        song.Sequence(0, { 0xa1, 0x8f, 0x30, 0x7f }).Sequence(1, { 0x80, 0x7e, 0xa2, 0x8f, 0x30, 0x7f });
        const Playback::PlaybackRun run = song.Play(12);
        ASSERT_EQ(run.m_Frames.size(), 12u);
        // The cutoff counts up by one per frame; $D416/$D415 show it without its lowest bit.
        for (std::size_t frame = 1; frame < 12; ++frame)
            EXPECT_EQ(run.m_Frames[frame].Voice(0, 0x16) << 4 | run.m_Frames[frame].Voice(0, 0x15) << 1,
                      static_cast<int>(frame) & ~1) << "frame " << frame;
    }
}

namespace DriverTest
{
    // Programs that have stopped changing (a wave row that its jump repeats, pulse and filter
    // programs halted on a jump) start again with the next note of an instrument, and a wave
    // program with the wave index command. Instrument 1: wave {41,00} repeated by its jump,
    // pulse $800, filter low pass at cutoff 0 routing 1, each halted. Instrument 2: wave {21,+12}
    // then {11,00} repeated, pulse $400, band pass at cutoff $080 routing 2. Rows of 6 frames:
    // instrument 1, instrument 2, then the wave index command to row 5 with a hold.
    TEST(PlayerPrograms, StoppedProgramsStartAgainWithTheNextNoteAndTheWaveIndex)
    {
        TestSong song;
        song.Row(Instruments, 1, { 0x09, 0xa0, 0x40, 0x01, 0x00, 0x01 })
            .Row(Instruments, 2, { 0x09, 0xa0, 0x40, 0x03, 0x03, 0x05 })
            .Row(Wave, 1, { 0x41, 0x00 }).Row(Wave, 2, { 0x7f, 0x01 })
            .Row(Wave, 5, { 0x21, 0x0c }).Row(Wave, 6, { 0x11, 0x00 }).Row(Wave, 7, { 0x7f, 0x06 })
            .Row(Pulse, 0, { 0x88, 0x00, 0x00 }).Row(Pulse, 1, { 0x7f, 0x00, 0x01 })
            .Row(Pulse, 3, { 0x84, 0x00, 0x00 }).Row(Pulse, 4, { 0x7f, 0x00, 0x04 })
            .Row(Filter, 1, { 0x90, 0x00, 0x01 }).Row(Filter, 2, { 0x7f, 0x00, 0x02 })
            .Row(Filter, 3, { 0xa0, 0x80, 0x02 }).Row(Filter, 4, { 0x7f, 0x00, 0x04 })
            .Row(Commands, 0, { 0x0b, 0x00, 0x05 });
        song.OnlyTrack(0).Sequence(0, { 0xa1, 0x80, 0x30, 0xa2, 0x30, 0xc0, 0x7e, 0x7f });
        const Playback::PlaybackRun run = song.Play(18);
        ASSERT_EQ(run.m_Frames.size(), 18u);

        const std::vector<std::uint8_t> restarted = { 0x21, 0x11, 0x11, 0x11, 0x11, 0x11 };
        std::vector<std::uint8_t> controls(6, 0x41);
        controls.insert(controls.end(), restarted.begin(), restarted.end());
        controls.insert(controls.end(), restarted.begin(), restarted.end());
        EXPECT_EQ(Controls(run, 18), controls);
        std::vector<int> notes(18, 0x30);
        notes[6] = notes[12] = 0x3c;
        EXPECT_EQ(Frequencies(run, 0, 0, 17), Notes(notes));
        for (std::size_t frame = 0; frame < 18; ++frame)
        {
            const bool second = frame >= 6;
            EXPECT_EQ(run.m_Frames[frame].PulseWidth(0), second ? 0x400 : 0x800) << frame;
            EXPECT_EQ(run.m_Frames[frame].ModeVolume(), second ? 0x2f : 0x1f) << frame;
            EXPECT_EQ(run.m_Frames[frame].ResonanceRouting(), second ? 0x02 : 0x01) << frame;
            EXPECT_EQ(run.m_Frames[frame].Cutoff(), second ? 0x080 >> 1 : 0) << frame;
        }
    }
}
