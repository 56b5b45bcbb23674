/*
 * Plays small songs through the driver and checks, frame by frame, what command rows do to the SID
 * registers. Each test puts its command rows and one sequence into a song with CommandSong, plays
 * it, and compares the result with values worked out from NoteFrequency, often through Offsets.
 * Rows last 6 frames in these songs, so frames 0, 6 and 12 are the starts of rows 0, 1 and 2, and
 * the expected frame numbers depend on that. Two tests call init and update themselves, because
 * they write or read the driver's memory between the calls.
 */
#include "drivers/driver_symbols.h"
#include "drivers/test_song.h"

#include <gtest/gtest.h>

namespace DriverTest
{
    namespace
    {
        // A song on track 0 with instrument 1, command rows and one sequence.
        TestSong CommandSong(const std::vector<std::vector<std::uint8_t>>& inCommands, const std::vector<std::uint8_t>& inSequence,
                             int inTrack = 0)
        {
            TestSong song = SongWithInstrument();
            // List entry n becomes command row n, which a sequence picks with the byte $c0 + n.
            // Each entry must hold at least three bytes, since the indexing is unchecked.
            for (std::size_t row = 0; row < inCommands.size(); ++row)
                song.Row(Commands, static_cast<int>(row), { inCommands[row][0], inCommands[row][1], inCommands[row][2] });
            // The order list plays sequence 0 with $a0, the transposition of zero half steps, so
            // the notes in a sequence are the pitches heard.
            song.OnlyTrack(inTrack).OrderList(inTrack, { 0xa0, 0x00, 0xfe }).SequenceBytes(0, inSequence);
            return song;
        }

        // Gives one expected frequency per entry, each counted from the base and not from the
        // entry before. The cast keeps 16 bits: base $1000 with steps { 1, 2 } and step -$100
        // gives $0f00 and $0e00.
        std::vector<std::uint16_t> Offsets(std::uint16_t inBase, const std::vector<int>& inSteps, int inStep)
        {
            std::vector<std::uint16_t> frequencies;
            for (int steps : inSteps)
                frequencies.push_back(static_cast<std::uint16_t>(inBase + steps * inStep));
            return frequencies;
        }
    }

    TEST(PlayerCommands, SlideAddsItsSigned16BitStepEveryFrame)
    {
        for (const int step : { 0x0100, -0x0100, 0x0003 })
        {
            SCOPED_TRACE(step);
            // A negative step becomes its two's complement word, sent high byte first: -$0100 is
            // $ff00, so the command bytes are $ff and $00.
            const auto word = static_cast<std::uint16_t>(step);
            const TestSong song = CommandSong({ { 0x00, static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word) } },
                                              { 0xc0, 0xa1, 0x8f, 0x30, 0x7f });
            const Playback::PlaybackRun run = song.Play(6);
            // The first step is already in frame 0, so frame n has moved n + 1 steps. Duration
            // byte $8f holds the note for 16 rows, far beyond the 6 frames played.
            EXPECT_EQ(Frequencies(run, 0, 0, 5), Offsets(NoteFrequency(0x30), { 1, 2, 3, 4, 5, 6 }, step));
        }
    }

    TEST(PlayerCommands, SlideOfZeroStopsTheSlideWhereThePitchIs)
    {
        // The sequence picks command row 1, the slide, for two rows, then command row 0, the zero
        // slide, together with a hold ($7e) on row 2.
        const TestSong song = CommandSong({ { 0x00, 0x00, 0x00 }, { 0x00, 0x01, 0x00 } },
                                          { 0xc1, 0xa1, 0x81, 0x30, 0xc0, 0x8f, 0x7e, 0x7f });
        const Playback::PlaybackRun run = song.Play(20);
        // Frames 0 to 11 add $100 each, 12 steps in all. Frame 12 would be the 13th step, but the
        // zero slide starts there, so frames 11 to 19 share one pitch.
        const std::uint16_t slid = static_cast<std::uint16_t>(NoteFrequency(0x30) + 12 * 0x100);
        EXPECT_EQ(Frequencies(run, 0, 11, 19), std::vector<std::uint16_t>(9, slid));
    }

    TEST(PlayerCommands, VibratoSwingsAroundTheNote)
    {
        const TestSong song = CommandSong({ { 0x01, 0x04, 0x02 } }, { 0xc0, 0xa1, 0x8f, 0x30, 0x7f });
        const Playback::PlaybackRun run = song.Play(10);
        // The last command byte is a shift: 2 makes one step a quarter of the distance to the next
        // half step up. The middle byte, 4, gives a swing of 8 frames that peaks two steps from
        // the note.
        const int step = (NoteFrequency(0x31) - NoteFrequency(0x30)) >> 2;
        EXPECT_EQ(Frequencies(run, 0, 0, 9), Offsets(NoteFrequency(0x30), { 1, 2, 1, 0, -1, -2, -1, 0, 1, 2 }, step));
    }

    // Init works out the first row's vibrato ahead. An editor that moves a track to another
    // event between init and the first update (sequence cursor and track state rewritten) gets
    // the vibrato of that event's note.
    TEST(PlayerCommands, FirstRowVibratoFollowsAnEditorThatMovesTheTrack)
    {
        const std::vector<std::uint8_t> secondEvent = { 0xc0, 0xa1, 0x8f, 0x3c };
        std::vector<std::uint8_t> bothEvents = { 0xc0, 0xa1, 0x8f, 0x30 };
        bothEvents.insert(bothEvents.end(), secondEvent.begin(), secondEvent.end());
        bothEvents.push_back(0x7f);
        std::vector<std::uint8_t> onlyTheSecond = secondEvent;
        onlyTheSecond.push_back(0x7f);

        // The reference is a song that has only the second event, so its vibrato comes from note
        // $3c from the start.
        const Playback::PlaybackRun expected = CommandSong({ { 0x01, 0x04, 0x02 } }, onlyTheSecond).Play(10);
        const TestSong song = CommandSong({ { 0x01, 0x04, 0x02 } }, bothEvents);
        const Playback::DriverEntryPoints entry{ song.Descriptor().InitAddress(), song.Descriptor().UpdateAddress() };
        Playback::CorePlayer player(song.Image(), entry);
        ASSERT_TRUE(player.Init().Succeeded());
        const DriverSymbols& symbols = DriverSymbols::OfBuiltDriver();
        // The first event is 4 bytes long, so cursor 4 is the $c0 of the second event. Both writes
        // must come after Init, which would otherwise have worked ahead from the new position, and
        // before the first Update.
        player.Ram().Write(static_cast<std::uint16_t>(symbols["TrackSequenceCursor"]), 4);
        player.Ram().Write(static_cast<std::uint16_t>(symbols["TrackFlags"]), 0);
        for (std::size_t frame = 0; frame < expected.m_Frames.size(); ++frame)
        {
            ASSERT_TRUE(player.Update().Succeeded());
            EXPECT_EQ(player.GetSidRegisters().Frequency(0), expected.m_Frames[frame].Frequency(0)) << "frame " << frame;
        }
    }

    TEST(PlayerCommands, VibratoSpeedZeroCountsAsOneAndDepthEightIsNone)
    {
        const std::vector<std::uint8_t> sequence{ 0xc0, 0xa1, 0x8f, 0x30, 0x7f };
        const auto speedZero = CommandSong({ { 0x01, 0x00, 0x00 } }, sequence).Play(6);
        const auto speedOne = CommandSong({ { 0x01, 0x01, 0x00 } }, sequence).Play(6);
        EXPECT_EQ(Frequencies(speedZero, 0, 0, 5), Frequencies(speedOne, 0, 0, 5));
        // Without this check two vibratos that both did nothing would pass as equal.
        EXPECT_NE(Frequencies(speedOne, 0, 0, 5), std::vector<std::uint16_t>(6, NoteFrequency(0x30)));
        const auto depthEight = CommandSong({ { 0x01, 0x02, 0x08 } }, sequence).Play(6);
        EXPECT_EQ(Frequencies(depthEight, 0, 0, 5), std::vector<std::uint16_t>(6, NoteFrequency(0x30)));
    }

    TEST(PlayerCommands, PortamentoGlidesToTheTiedNoteAndStopsOnIt)
    {
        struct Case
        {
            std::uint8_t m_From, m_To;
        };
        for (const Case& c : { Case{ 0x30, 0x34 }, Case{ 0x34, 0x30 } })
        {
            SCOPED_TRACE(c.m_From);
            // Row 0 plays the first note without a command. Row 1 brings the portamento and the
            // target note, whose duration byte $9f has the tie bit $10 set and lasts 16 rows.
            const TestSong song = CommandSong({ { 0x02, 0x00, 0x40 } }, { 0xa1, 0x80, c.m_From, 0xc0, 0x9f, c.m_To, 0x7f });
            const Playback::PlaybackRun run = song.Play(60);
            ASSERT_EQ(run.m_Frames.size(), 60u);
            const int from = NoteFrequency(c.m_From);
            const int to = NoteFrequency(c.m_To);
            const int direction = to > from ? 1 : -1;
            for (int frame = 6; frame < 60; ++frame)
            {
                // Frame 6 has moved one step of $40, frame 7 two. The sum is an int, so it can run
                // past the target in either direction before the next line holds it there.
                const int moved = from + direction * 0x40 * (frame - 5);
                const int expected = direction > 0 ? std::min(moved, to) : std::max(moved, to);
                EXPECT_EQ(run.m_Frames[frame].Frequency(0), expected) << "frame " << frame;
                // A restarted instrument would show $41 at the second note; $21 shows that the tie
                // let the wave program go on.
                EXPECT_EQ(run.m_Frames[frame].Control(0), 0x21) << "frame " << frame;
            }
        }
    }

    TEST(PlayerCommands, FastPortamentoArrivesAtOnceAndEndsOtherEffects)
    {
        // Row 0 starts a vibrato, row 2 a portamento of $8000 with no note: the pitch is the note's.
        const TestSong vibrato = CommandSong({ { 0x01, 0x04, 0x00 }, { 0x02, 0x80, 0x00 } },
                                             { 0xc0, 0xa1, 0x81, 0x30, 0xc1, 0x8f, 0x7e, 0x7f });
        const Playback::PlaybackRun run = vibrato.Play(20);
        // The vibrato must be off the note here, or the check after it would prove nothing about
        // the portamento ending it.
        EXPECT_NE(run.m_Frames.at(10).Frequency(0), NoteFrequency(0x30));
        EXPECT_EQ(Frequencies(run, 0, 12, 19), std::vector<std::uint16_t>(8, NoteFrequency(0x30)));
        // Here the portamento comes with a tied note on row 1, so frame 6, the last one played,
        // must already have the new pitch.
        const TestSong tied = CommandSong({ { 0x02, 0x80, 0x00 } }, { 0xa1, 0x80, 0x30, 0xc0, 0x9f, 0x34, 0x7f });
        EXPECT_EQ(tied.Play(7).m_Frames.at(6).Frequency(0), NoteFrequency(0x34));
    }

    TEST(PlayerCommands, ArpeggioStepsThroughItsRowsAndJumpsBackOn70)
    {
        // The command starts at arpeggio row 4, and its middle byte 1 keeps each row for two
        // frames. Three rows make a round of 6 frames, so frame 6 is back on $30.
        TestSong song = CommandSong({ { 0x03, 0x01, 0x04 } }, { 0xc0, 0xa1, 0x8f, 0x30, 0x7f });
        song.Row(Arp, 4, { 0x00 }).Row(Arp, 5, { 0x04 }).Row(Arp, 6, { 0x07 }).Row(Arp, 7, { 0x70 });
        const Playback::PlaybackRun run = song.Play(14);
        std::vector<std::uint16_t> expected;
        for (int note : { 0x30, 0x30, 0x34, 0x34, 0x37, 0x37, 0x30, 0x30, 0x34, 0x34, 0x37, 0x37, 0x30, 0x30 })
            expected.push_back(NoteFrequency(note));
        EXPECT_EQ(Frequencies(run, 0, 0, 13), expected);
    }

    TEST(PlayerCommands, RepeatedContinuousCommandGoesOnButANewNoteStopsIt)
    {
        const std::vector<std::vector<std::uint8_t>> commands{ { 0x01, 0x04, 0x02 }, { 0x00, 0x01, 0x00 } };
        const int step = (NoteFrequency(0x31) - NoteFrequency(0x30)) >> 2;
        // The vibrato placed again on row 2 is not restarted: frame 12 carries on the swing.
        const auto again = CommandSong(commands, { 0xc0, 0xa1, 0x81, 0x30, 0xc0, 0x8f, 0x7e, 0x7f }).Play(16);
        // The swing repeats every 8 frames, so frame 12 is at the place of frame 4, one step below
        // the note. A restarted vibrato would give 1, 2, 1, 0 instead.
        EXPECT_EQ(Frequencies(again, 0, 12, 15), Offsets(NoteFrequency(0x30), { -1, -2, -1, 0 }, step));
        // A new note ends the slide of the row before.
        const auto newNote = CommandSong(commands, { 0xc1, 0xa1, 0x81, 0x30, 0x8f, 0x32, 0x7f }).Play(20);
        EXPECT_EQ(Frequencies(newNote, 0, 12, 19), std::vector<std::uint16_t>(8, NoteFrequency(0x32)));
    }

    TEST(PlayerCommands, AdsrForTheNoteAndPersistentAdsr)
    {
        // In both rows the last byte is the middle one plus $22, and the sustain check below
        // relies on it: $12 + $22 = $34, masked to $30, and $56 + $22 = $78, masked to $70. Keep
        // that relation when changing the values.
        const std::vector<std::vector<std::uint8_t>> commands{ { 0x08, 0x12, 0x34 }, { 0x09, 0x56, 0x78 } };
        struct Case
        {
            std::vector<std::uint8_t> m_Sequence;
            std::vector<std::uint8_t> m_AttackDecayPerRow;
        };
        // In the first case the second note already has the instrument's $09 again. In the second
        // the command's $56 lasts over the next note until the instrument byte $a1 on row 2 brings
        // $09 back.
        const Case cases[] = {
            { { 0xc0, 0xa1, 0x80, 0x30, 0x32, 0x7f }, { 0x12, 0x09 } },
            { { 0xc1, 0xa1, 0x80, 0x30, 0x32, 0xa1, 0x34, 0x7f }, { 0x56, 0x56, 0x09 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_Sequence.size());
            const Playback::PlaybackRun run = CommandSong(commands, c.m_Sequence).Play(6 * c.m_AttackDecayPerRow.size());
            for (std::size_t row = 0; row < c.m_AttackDecayPerRow.size(); ++row)
            {
                const Playback::SidRegisters& registers = run.m_Frames.at(row * 6);
                EXPECT_EQ(registers.AttackDecay(0), c.m_AttackDecayPerRow[row]) << "row " << row;
                // The gate is on: the release nibble waits for the gate-off (see PlayerNotes).
                EXPECT_EQ(registers.SustainRelease(0), c.m_AttackDecayPerRow[row] == 0x09 ? 0xa0 : (c.m_AttackDecayPerRow[row] + 0x22) & 0xf0)
                    << "row " << row;
            }
        }
    }

    TEST(PlayerCommands, OneShotCommandsLeaveTheSlideRunning)
    {
        const auto run = CommandSong({ { 0x00, 0x01, 0x00 }, { 0x08, 0x12, 0x34 } }, { 0xc0, 0xa1, 0x81, 0x30, 0xc1, 0x8f, 0x7e, 0x7f }).Play(16);
        // The one-shot command lands on row 2, frame 12, which must be step 13 of the slide with
        // no frame skipped or repeated.
        EXPECT_EQ(Frequencies(run, 0, 12, 15), Offsets(NoteFrequency(0x30), { 13, 14, 15, 16 }, 0x100));
        EXPECT_EQ(run.m_Frames.at(12).AttackDecay(0), 0x12);
    }

    TEST(PlayerCommands, FilterIndexWaveIndexAndUnknownTypes)
    {
        // Row 0 sets the filter index, row 1 the wave index and row 2 a command of type $04, which
        // the driver is expected to ignore. Rows 1 and 2 hold the note, so a change there comes
        // from the command alone.
        TestSong song = CommandSong({ { 0x0a, 0x00, 0x03 }, { 0x0b, 0x00, 0x05 }, { 0x04, 0x01, 0x02 } },
                                    { 0xc0, 0xa1, 0x80, 0x30, 0xc1, 0x80, 0x7e, 0xc2, 0x8f, 0x7e, 0x7f });
        // Wave row 6 names itself as its jump target, so the $81 of row 5 is expected to stay for
        // the rest of the run.
        song.Row(Filter, 3, { 0xa0, 0x00, 0x32 }).Row(Wave, 5, { 0x81, 0x00 }).Row(Wave, 6, { 0x7f, 0x06 });
        const Playback::PlaybackRun run = song.Play(18);
        EXPECT_EQ(run.m_Frames.at(0).ResonanceRouting(), 0x32);
        EXPECT_EQ(run.m_Frames.at(0).ModeVolume(), 0x2f);
        EXPECT_EQ(run.m_Frames.at(5).Control(0), 0x21);
        EXPECT_EQ(run.m_Frames.at(6).Control(0), 0x81);
        // From row 2 on, neither waveform nor pitch may move, although the ignored command has
        // nonzero bytes.
        for (int frame = 12; frame < 18; ++frame)
        {
            EXPECT_EQ(run.m_Frames.at(frame).Control(0), 0x81);
            EXPECT_EQ(run.m_Frames.at(frame).Frequency(0), NoteFrequency(0x30));
        }
    }

    // A demo polls the sync byte between updates: it changes with the update of its row's first
    // frame, on every track, not before.
    class PlayerDemoFlag : public testing::TestWithParam<int>
    {
    };

    TEST_P(PlayerDemoFlag, StoresItsValueInTheSyncByteOnTheFrameOfItsRow)
    {
        const TestSong song = CommandSong({ { 0x0f, 0x00, 0x42 } }, { 0xa1, 0x80, 0x30, 0xc0, 0x8f, 0x7e, 0x7f }, GetParam());
        const Playback::DriverEntryPoints entry{ song.Descriptor().InitAddress(), song.Descriptor().UpdateAddress() };
        Playback::CorePlayer player(song.Image(), entry);
        ASSERT_TRUE(player.Init().Succeeded());
        const auto syncByte = static_cast<std::uint16_t>(DriverSymbols::OfBuiltDriver()["DemoSync"]);
        // These six updates are frames 0 to 5, all of row 0. The command sits on row 1, so the
        // seventh update is the first that may store $42.
        for (int frame = 0; frame < 6; ++frame)
            ASSERT_TRUE(player.Update().Succeeded());
        EXPECT_EQ(player.Ram().Read(syncByte), 0x00);
        ASSERT_TRUE(player.Update().Succeeded());
        EXPECT_EQ(player.Ram().Read(syncByte), 0x42);
    }

    INSTANTIATE_TEST_SUITE_P(EveryTrack, PlayerDemoFlag, testing::Values(0, 1, 2));
}
