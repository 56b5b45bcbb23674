#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/test_song.h"
#include "playback/core_player.h"
#include "playback/song_image.h"
#include "support/mod_conversion.h"
#include "support/sng_builder.h"

// GoatTracker 2 songs built here, converted by the tool and played frame by frame in the driver.
// Where a test expects what GoatTracker 2 does, the expectation comes from GoatTracker 2's
// documentation (readme.txt): a tempo is the number of frames of a pattern row, Exy alternates
// the two tempos of speed table row xy row by row from the left one, F00/F01 recall it, a
// wave table delay 01-0F holds its step for that many frames before the step acts, "00" leaves
// the waveform as it is, and gate timer bit $40 disables the gate-off before a note.
namespace
{
    using TestSupport::SngBuilder;
    using TestSupport::SngConversion;
    using TestSupport::SngInstrument;
    using TestSupport::SngRow;

    constexpr unsigned char Rest = 0xbd;
    constexpr unsigned char GateOn = 0x01;
    const std::vector<std::string> Plain = {};
    const std::vector<std::string> Extended = { "/x" };

    unsigned char Note(int inNote) { return static_cast<unsigned char>(0x60 + inNote); }

    SngInstrument Instrument(unsigned char inWavePointer, unsigned char inGateTimer = 0x02, unsigned char inFirstWave = 0x41)
    {
        SngInstrument instrument;
        instrument.m_SustainRelease = 0xa0;
        instrument.m_WavePointer = inWavePointer;
        instrument.m_GateTimer = inGateTimer;
        instrument.m_FirstWave = inFirstWave;
        return instrument;
    }

    // Channel 1 plays pattern 0; the others rest in pattern 1. Instrument 1 plays the wave
    // program at row 1, a pulse wave unless the test gives its own.
    SngBuilder LeadSong(const std::vector<SngRow>& inRows, const SngBuilder::TableRows& inWave = { { 0x41, 0x00 }, { 0xff, 0x00 } },
                        unsigned char inGateTimer = 0x02)
    {
        SngBuilder song;
        song.Subtune({ 0x00 }, { 0x01 }, { 0x01 }).Instrument(Instrument(1, inGateTimer)).Wave(inWave).Pulse({ { 0x88, 0x00 }, { 0xff, 0x00 } });
        song.Pattern(inRows).Pattern(std::vector<SngRow>(4, SngRow{}));
        return song;
    }

    Playback::PlaybackRun Play(const SngConversion& inRun, std::size_t inFrames)
    {
        const auto song = Playback::SongImage::FromPrg(inRun.SongFileBytes());
        if (!song)
            return {};
        const auto entryPoints = Playback::ReadDriverEntryPoints(*song);
        return entryPoints ? Playback::PlayInCore(*song, *entryPoints, inFrames) : Playback::PlaybackRun{};
    }

    // The frame on which voice 0 first sounds each note, in order, searching on from the last.
    std::vector<int> NoteFrames(const Playback::PlaybackRun& inRun, const std::vector<int>& inNotes)
    {
        std::vector<int> frames;
        std::size_t frame = 0;
        for (int note : inNotes)
        {
            while (frame < inRun.m_Frames.size() && inRun.m_Frames[frame].Frequency(0) != DriverTest::NoteFrequency(note))
                ++frame;
            frames.push_back(frame < inRun.m_Frames.size() ? static_cast<int>(frame) : -1);
        }
        return frames;
    }

    std::vector<int> Controls(const Playback::PlaybackRun& inRun, std::size_t inCount)
    {
        std::vector<int> controls;
        for (std::size_t frame = 0; frame < inCount && frame < inRun.m_Frames.size(); ++frame)
            controls.push_back(inRun.m_Frames[frame].Control(0));
        return controls;
    }

    struct TimingCase
    {
        const char* m_Name;
        std::vector<std::string> m_Options;
        std::vector<int> m_Frames;
    };

    TEST(SngExtended, TempoChangesTimeTheirRowAndTheRowsAfterIt)
    {
        // F04 on the first row, F08 on the third. The plain conversion keeps only the first.
        const SngBuilder song = LeadSong({ { Note(0x30), 1, 0xf, 0x04 }, { Note(0x32) }, { Note(0x34), 0, 0xf, 0x08 }, { Note(0x35) }, { Note(0x37) } });
        const TimingCase cases[] = {
            { "extended", Extended, { 0, 4, 8, 16, 24 } },
            { "plain", Plain, { 0, 4, 8, 12, 16 } },
        };
        for (const TimingCase& c : cases)
        {
            SCOPED_TRACE(c.m_Name);
            const SngConversion run(song.Build(), c.m_Options);
            ASSERT_TRUE(run.HasSongFile()) << run.Errors();
            EXPECT_EQ(NoteFrames(Play(run, 40), { 0x30, 0x32, 0x34, 0x35, 0x37 }), c.m_Frames);
        }
    }

    TEST(SngExtended, FunkTempoAlternatesItsTwoTemposAndF00RecallsIt)
    {
        // Speed row 1 holds the tempos 3 and 5. E01 on the first row, F06 on the fourth, F00 on
        // the sixth: 3, 5, 3, then 6, 6, then 3, 5, 3 again (the recall starts on the left
        // tempo, as the funk tempo itself does).
        SngBuilder song = LeadSong({ { Note(0x30), 1, 0xe, 0x01 }, { Note(0x32) }, { Note(0x34) }, { Note(0x35), 0, 0xf, 0x06 }, { Note(0x37) },
                                     { Note(0x39), 0, 0xf, 0x00 }, { Note(0x3b) }, { Note(0x3c) }, { Note(0x3e) } });
        song.Speed({ { 0x03, 0x05 } });
        const SngConversion run(song.Build(), Extended);
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        EXPECT_EQ(NoteFrames(Play(run, 60), { 0x30, 0x32, 0x34, 0x35, 0x37, 0x39, 0x3b, 0x3c, 0x3e }), (std::vector<int>{ 0, 3, 8, 11, 17, 23, 26, 31, 34 }));
        // The program: the two tempos as frames - 1, then the wrap, behind the song's rows 0 and 1.
        const QMR::Interface::Table tempo = run.Table(7);
        ASSERT_GE(tempo.m_Bytes.size(), 5u);
        EXPECT_EQ(std::vector<unsigned char>(tempo.m_Bytes.begin() + 2, tempo.m_Bytes.begin() + 5), (std::vector<unsigned char>{ 0x02, 0x04, 0x7f }));
        EXPECT_EQ(run.Errors(), "");

        const SngConversion plain(song.Build(), Plain);
        EXPECT_NE(plain.Errors().find("Exx (Funk tempo)"), std::string::npos);
        EXPECT_NE(plain.Errors().find("F00-F01 (Recall funk tempo)"), std::string::npos);
    }

    TEST(SngExtended, ACommandTheConversionDropsDoesNotRepeatTheOneShotCommandOfTheRowBefore)
    {
        // Dxy (master volume) is dropped with its warning. GoatTracker 2's documentation: Exy
        // alternates its two tempos on subsequent pattern steps, and 8xy sets the wave table
        // pointer once; neither happens again on the next row because that row has a command
        // of its own.
        SngBuilder funk = LeadSong({ { Note(0x30), 1, 0xe, 0x01 }, { Note(0x32), 0, 0xd, 0x0f }, { Note(0x34) }, { Note(0x35) } });
        funk.Speed({ { 0x03, 0x05 } });
        const SngConversion funk_run(funk.Build(), Extended);
        ASSERT_TRUE(funk_run.HasSongFile()) << funk_run.Errors();
        EXPECT_EQ(NoteFrames(Play(funk_run, 20), { 0x30, 0x32, 0x34, 0x35 }), (std::vector<int>{ 0, 3, 8, 11 }));

        // Tempo 6: 803 on the second row starts the pulse-then-triangle program at row 3, which
        // stops on triangle; the third row's D0F leaves it there.
        const SngBuilder wave = LeadSong({ { Note(0x30), 1, 0xf, 0x06 }, { Rest, 0, 0x8, 0x03 }, { Rest, 0, 0xd, 0x0f }, { Rest } },
                                         { { 0x21, 0x00 }, { 0xff, 0x00 }, { 0x41, 0x00 }, { 0x11, 0x00 }, { 0xff, 0x00 } });
        const SngConversion wave_run(wave.Build(), Extended);
        ASSERT_TRUE(wave_run.HasSongFile()) << wave_run.Errors();
        // Frames 0 to 21: the hard restart before the pattern comes round again is on 22 and 23.
        const std::vector<int> controls = Controls(Play(wave_run, 22), 22);
        std::vector<int> expected(6, 0x21 | GateOn);
        expected.push_back(0x41 | GateOn);
        expected.resize(22, 0x11 | GateOn);
        EXPECT_EQ(controls, expected);
    }

    struct OneShotCase
    {
        const char* m_Name;
        unsigned char m_Command;
        unsigned char m_Parameter;
    };

    TEST(SngExtended, VibratoRunsOnUnderAOneShotCommandAndStopsOnTheNextRowWithoutOne)
    {
        // GoatTracker 2's documentation: the one-shot commands 5xy-Fxy let the 1xy-4xy command
        // before them go on underneath, and a row whose command is not 1xy-4xy ends it. Tempo 6:
        // 401 on the first row, the one-shot on the second, no command on the third.
        const OneShotCase cases[] = { { "5xy", 0x5, 0x08 }, { "Fxy", 0xf, 0x06 }, { "Dxy, dropped", 0xd, 0x0f } };
        for (const OneShotCase& c : cases)
        {
            SCOPED_TRACE(c.m_Name);
            SngBuilder song = LeadSong({ { Note(0x30), 1, 0x4, 0x01 }, { Rest, 0, c.m_Command, c.m_Parameter }, { Rest }, { Rest } });
            song.Speed({ { 0x02, 0x04 } });
            const SngConversion run(song.Build(), Extended);
            ASSERT_TRUE(run.HasSongFile()) << run.Errors();
            const Playback::PlaybackRun playback = Play(run, 18);
            ASSERT_EQ(playback.m_Frames.size(), 18u);
            const int note = DriverTest::NoteFrequency(0x30);
            bool swings = false;
            for (int frame = 6; frame < 12; ++frame)
                swings = swings || playback.m_Frames[frame].Frequency(0) != note;
            EXPECT_TRUE(swings) << "no vibrato under the one-shot command";
            for (int frame = 12; frame < 18; ++frame)
                EXPECT_EQ(playback.m_Frames[frame].Frequency(0), note) << "frame " << frame;
        }
    }

    TEST(SngExtended, TempoOfOneChannelKeepsItsWarning)
    {
        for (const unsigned char parameter : { 0x80, 0x84, 0xff })
        {
            SCOPED_TRACE(parameter);
            const SngConversion run(LeadSong({ { Note(0x30), 1, 0xf, parameter }, { Note(0x32) } }).Build(), Extended);
            EXPECT_EQ(run.Errors(), "WARNING: SNG command F83-FFF (Set tempo in solo channel only) is not supported by the QMR driver.\n");
            EXPECT_NE(run.Output().find("  Tempo commands created:  0\n"), std::string::npos) << run.Output();
        }
    }

    struct ReportCase
    {
        const char* m_Name;
        std::vector<SngRow> m_Rows;
        std::vector<std::string> m_Options;
        std::string m_Note;     // the line right before the report, or none
        std::string m_Tempo;    // the report's last line, or none
    };

    TEST(SngExtended, ReportCountsTempoCommandsAndThePlainConversionNotesTheDroppedOnes)
    {
        const std::vector<SngRow> changes = { { Note(0x30), 1, 0xf, 0x06 }, { Note(0x32), 0, 0xf, 0x08 }, { Note(0x34), 0, 0xf, 0x06 } };
        const std::vector<SngRow> same = { { Note(0x30), 1, 0xf, 0x06 }, { Note(0x32), 0, 0xf, 0x06 } };
        const std::vector<SngRow> funk = { { Note(0x30), 1, 0xe, 0x01 }, { Note(0x32) } };
        const std::vector<SngRow> funk_recall = { { Note(0x30), 1, 0xf, 0x06 }, { Note(0x32), 0, 0xe, 0x01 }, { Note(0x34), 0, 0xf, 0x08 },
                                                  { Note(0x35), 0, 0xf, 0x00 } };
        const std::vector<SngRow> dropped = { { Note(0x30), 1, 0xf, 0x00 }, { Note(0x32), 0, 0xf, 0x06 }, { Note(0x34), 0, 0xf, 0x81 },
                                              { Note(0x35), 0, 0xe, 0x00 } };
        const ReportCase cases[] = {
            { "two later tempos", changes, Plain, "NOTE: 2 later speed changes were dropped; /x keeps them.\n", "" },
            { "two later tempos, extended", changes, Extended, "", "  Tempo commands created:  2\n" },
            { "the same tempo again changes nothing", same, Plain, "", "" },
            { "the same tempo, extended", same, Extended, "", "  Tempo commands created:  1\n" },
            { "a funk tempo", funk, Plain, "NOTE: 1 later speed changes were dropped; /x keeps them.\n", "" },
            { "a funk tempo and its recall", funk_recall, Plain, "NOTE: 3 later speed changes were dropped; /x keeps them.\n", "" },
            // The note counts what /x keeps: not a tempo of one channel (F81), an E00, or a recall
            // with no funk tempo before it.
            { "tempo changes that /x drops too", dropped, Plain, "", "" },
            { "tempo changes that /x drops too, extended", dropped, Extended, "", "  Tempo commands created:  1\n" },
        };
        for (const ReportCase& c : cases)
        {
            SCOPED_TRACE(c.m_Name);
            SngBuilder song = LeadSong(c.m_Rows);
            song.Speed({ { 0x03, 0x05 } });
            const SngConversion run(song.Build(), c.m_Options);
            const std::string output = run.Output();
            const std::size_t report = output.find("\n  GT2 commands used:");
            ASSERT_NE(report, std::string::npos) << output;
            EXPECT_EQ(output.substr(report - c.m_Note.size(), c.m_Note.size()), c.m_Note);
            EXPECT_EQ(output.find("later speed changes") == std::string::npos, c.m_Note.empty()) << output;
            const std::size_t commands = output.find("  QMR commands allocated:  ");
            ASSERT_NE(commands, std::string::npos);
            const std::size_t end = output.find('\n', commands) + 1;
            EXPECT_EQ(output.substr(end, c.m_Tempo.size()), c.m_Tempo);
            EXPECT_EQ(output.find("Tempo commands created") == std::string::npos, c.m_Tempo.empty()) << output;
        }
    }

    // The delayed minor chord of GoatTracker 2's documentation ("each step takes 3 ticks" with
    // delay 02), and the same with delay 03, behind a pulse program at row 6 that an 8xx
    // command and instrument 2 name.
    SngBuilder DelaySong(unsigned char inDelay)
    {
        SngBuilder song = LeadSong({ { Note(0x30), 1, 0xf, 0x10 }, { Rest }, { Rest, 0, 0x8, 0x06 }, { Note(0x30), 2 } },
                                   { { 0x21, 0x00 }, { inDelay, 0x03 }, { inDelay, 0x07 }, { inDelay, 0x00 }, { 0xff, 0x02 }, { 0x41, 0x00 }, { 0xff, 0x00 } });
        song.Instrument(Instrument(6));
        return song;
    }

    TEST(SngExtended, WaveTableDelaysHoldTheirStepForTheirFrames)
    {
        for (const unsigned char delay : { 0x02, 0x03 })
        {
            SCOPED_TRACE(delay);
            const SngConversion run(DelaySong(delay).Build(), Extended);
            ASSERT_TRUE(run.HasSongFile()) << run.Errors();
            EXPECT_EQ(run.Errors().find("Delay"), std::string::npos) << run.Errors();
            const Playback::PlaybackRun playback = Play(run, 64);
            ASSERT_EQ(playback.m_Frames.size(), 64u);

            // Frame 0 plays +0; then each step (+3, +7, +0, and around again from +3) lasts the
            // delay's frames and one more.
            const int step = delay + 1;
            const int offsets[] = { 3, 7, 0 };
            for (int frame = 0; frame < 32; ++frame)
            {
                const int offset = frame < step ? 0 : offsets[(frame - step) / step % 3];
                EXPECT_EQ(playback.m_Frames[frame].Frequency(0), DriverTest::NoteFrequency(0x30 + offset)) << "frame " << frame;
                EXPECT_EQ(playback.m_Frames[frame].Control(0), 0x21 | GateOn) << "frame " << frame;
            }
            // Row 2 (frame 32 at tempo 16) points the program at row 6, the pulse wave, and so
            // does instrument 2 on row 3: both moved with the rows that the delays took.
            EXPECT_EQ(playback.m_Frames[33].Control(0), 0x41 | GateOn);
            EXPECT_EQ(playback.m_Frames[49].Control(0), 0x41 | GateOn);
        }
    }

    TEST(SngExtended, TheLongestDelayHoldsItsStepSixteenFramesAlsoBeforeAStop)
    {
        // GoatTracker 2's documentation: a delay is at most 16 frames ($0F and the frame the
        // step acts on). Pulse, 15 frames held, +12; sawtooth, 15 frames held, +7; then the
        // program stops (FF 00) and the voice stays on +7. Tempo 48: one row for all 40 frames.
        const SngConversion run(LeadSong({ { Note(0x30), 1, 0xf, 0x30 } }, { { 0x41, 0x00 }, { 0x0f, 0x0c }, { 0x21, 0x00 }, { 0x0f, 0x07 }, { 0xff, 0x00 } }).Build(),
                                Extended);
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        const Playback::PlaybackRun playback = Play(run, 40);
        ASSERT_EQ(playback.m_Frames.size(), 40u);
        for (int frame = 0; frame < 40; ++frame)
        {
            const int control = frame < 17 ? 0x41 : 0x21;
            const int offset = frame < 16 ? 0 : frame == 16 ? 12 : frame < 33 ? 0 : 7;
            EXPECT_EQ(playback.m_Frames[frame].Control(0), control | GateOn) << "frame " << frame;
            EXPECT_EQ(playback.m_Frames[frame].Frequency(0), DriverTest::NoteFrequency(0x30 + offset)) << "frame " << frame;
        }
    }

    TEST(SngExtended, DelaysThatWouldOverflowTheWaveTableKeepThePlainTable)
    {
        // 17 delays of 16 frames need 272 rows, more than the driver's 256: the table is
        // written row for row, as without /x, with the delay warning.
        SngBuilder::TableRows rows;
        rows.reserve(19);
        rows.insert(rows.end(), 17, { 0x0f, 0x80 });
        rows.insert(rows.end(), { { 0x21, 0x00 }, { 0xff, 0x00 } });
        const SngBuilder song = LeadSong({ { Note(0x30), 1 } }, rows);
        const SngConversion extended(song.Build(), Extended);
        const SngConversion plain(song.Build(), Plain);
        ASSERT_TRUE(extended.HasSongFile()) << extended.Errors();
        EXPECT_EQ(extended.Errors(), "WARNING: Delay values in the wave table are not supported and will be ignored.\n");
        EXPECT_EQ(extended.Table(2).m_Bytes, plain.Table(2).m_Bytes);
        EXPECT_EQ(extended.Table(0).m_Bytes, plain.Table(0).m_Bytes);
    }

    TEST(SngExtended, PlainConversionPausesOneFramePerDelayRowAndKeepsTheVoiceSounding)
    {
        // Each delay row is a pause row of one frame: the chord's notes never play, but the
        // voice sounds on with the waveform it had.
        const SngConversion run(DelaySong(0x02).Build(), Plain);
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        EXPECT_EQ(run.Errors(), "WARNING: Delay values in the wave table are not supported and will be ignored.\n");
        const Playback::PlaybackRun playback = Play(run, 32);
        ASSERT_EQ(playback.m_Frames.size(), 32u);
        for (int frame = 0; frame < 30; ++frame)
        {
            EXPECT_EQ(playback.m_Frames[frame].Control(0), 0x21 | GateOn) << "frame " << frame;
            EXPECT_EQ(playback.m_Frames[frame].Frequency(0), DriverTest::NoteFrequency(0x30)) << "frame " << frame;
        }
    }

    TEST(SngExtended, WaveCommandAndDelayRowsHoldTheSoundInThePlainConversion)
    {
        // GoatTracker 2's documentation: pulse for 5 ticks, then triangle for 5 (delay 03 rows
        // with "80", keep the frequency), around again; and a wave program that runs a 6xy
        // command from its table and stops on it. Both voices stay gated on with a waveform.
        const SngBuilder::TableRows rows = { { 0x41, 0x00 }, { 0x03, 0x80 }, { 0x11, 0x80 }, { 0x03, 0x80 }, { 0x41, 0x80 }, { 0xff, 0x02 } };
        const SngConversion extended(LeadSong({ { Note(0x30), 1, 0xf, 0x20 } }, rows).Build(), Extended);
        const std::vector<int> every_five = { 0x41, 0x41, 0x41, 0x41, 0x41, 0x11, 0x11, 0x11, 0x11, 0x11,
                                              0x41, 0x41, 0x41, 0x41, 0x41, 0x11, 0x11, 0x11, 0x11, 0x11 };
        std::vector<int> gated;
        for (int control : every_five)
            gated.push_back(control | GateOn);
        EXPECT_EQ(Controls(Play(extended, 20), 20), gated);

        const SngConversion command(LeadSong({ { Note(0x30), 1, 0xf, 0x20 } }, { { 0x41, 0x00 }, { 0xf6, 0x2a }, { 0xff, 0x00 } }).Build(), Plain);
        EXPECT_EQ(command.Errors(), "WARNING: Pattern commands in the wave table are not supported and will be ignored.\n");
        EXPECT_EQ(Controls(Play(command, 20), 20), std::vector<int>(20, 0x41 | GateOn));
    }

    struct LegatoCase
    {
        const char* m_Name;
        unsigned char m_GateTimer;
        std::vector<std::string> m_Options;
        std::vector<int> m_GateOffFrames;   // before the second and the third note
    };

    TEST(SngExtended, GateTimerBit40PlaysLegato)
    {
        // Tempo 6: the notes start on frames 0, 6 and 12; the hard restart turns the gate off
        // on the two frames before a note, unless the instrument disables the gate-off.
        const LegatoCase cases[] = {
            { "legato, extended", 0x42, Extended, {} },
            { "legato, plain", 0x42, Plain, { 4, 5, 10, 11 } },
            { "gate-off, extended", 0x02, Extended, { 4, 5, 10, 11 } },
        };
        for (const LegatoCase& c : cases)
        {
            SCOPED_TRACE(c.m_Name);
            const SngConversion run(LeadSong({ { Note(0x30), 1, 0xf, 0x06 }, { Note(0x32) }, { Note(0x34) } }, { { 0x41, 0x00 }, { 0xff, 0x00 } }, c.m_GateTimer).Build(),
                                    c.m_Options);
            ASSERT_TRUE(run.HasSongFile()) << run.Errors();
            // Frames 0 to 15: the third note's row, before the pattern comes round again.
            const Playback::PlaybackRun playback = Play(run, 16);
            ASSERT_EQ(playback.m_Frames.size(), 16u);
            std::vector<int> gate_off;
            for (int frame = 0; frame < 16; ++frame)
            {
                if ((playback.m_Frames[frame].Control(0) & GateOn) == 0)
                    gate_off.push_back(frame);
            }
            EXPECT_EQ(gate_off, c.m_GateOffFrames);
            EXPECT_EQ(NoteFrames(playback, { 0x30, 0x32, 0x34 }), (std::vector<int>{ 0, 6, 12 }));
        }
    }
}
