#include "drivers/test_song.h"
#include "playback/sidplayfp_player.h"

#include <gtest/gtest.h>

#include <numeric>

// An ADSR command that changes the sustain level of a sounding note, heard through libsidplayfp's
// SID emulation. The SID holds a note at sustain level n at n / 15 of its peak; an envelope
// that is asked to climb while its gate is on decays to zero instead, so the player has to
// start a new attack for a rising level.
namespace DriverTest
{
    namespace
    {
        constexpr int FramesPerRow = 6;
        constexpr std::size_t FrameCount = 16 * FramesPerRow;

        double MeanLoudness(const Playback::PlaybackRun& inRun, std::size_t inFirst, std::size_t inLast)
        {
            return std::accumulate(inRun.m_Loudness.begin() + inFirst, inRun.m_Loudness.begin() + inLast + 1, 0.0) /
                   static_cast<double>(inLast + 1 - inFirst);
        }

        // Instrument 1 plays a held sawtooth (attack and decay at their fastest, release 0) at
        // the instrument's sustain level; command 0 is the ADSR command under test.
        Playback::PlaybackRun Heard(std::uint8_t inInstrumentSustain, std::uint8_t inCommandSustain,
                                    const std::vector<std::uint8_t>& inSequence, int inVoice = 0)
        {
            TestSong song = SongWithInstrument();
            song.Row(Instruments, 1, { 0x00, static_cast<std::uint8_t>(inInstrumentSustain << 4), 0x00, 0x00, 0x00, 0x01 })
                .Row(Commands, 0, { 0x08, 0x00, static_cast<std::uint8_t>(inCommandSustain << 4) })
                .OnlyTrack(0)
                .OrderList(0, { 0xa0, 0x00, 0xfe })
                .SequenceBytes(0, inSequence);
            const Playback::DriverEntryPoints entry{ song.Descriptor().InitAddress(), song.Descriptor().UpdateAddress() };
            Playback::PlaybackRun run = Playback::PlayVoiceInSidplayfp(song.Image(), entry, FrameCount, inVoice);
            EXPECT_TRUE(run.Completed()) << run.m_Failure;
            EXPECT_EQ(run.m_Loudness.size(), FrameCount);
            return run;
        }
    }

    // Eight rows of the note, then the command on a row of its own: the level of the first
    // half (frames 12 to 45) against the level of the second half once the change has settled
    // (frames 60 to 95).
    TEST(PlayerSustain, ASustainLevelChangedDuringTheNoteIsHeard)
    {
        const std::vector<std::uint8_t> commandOnLaterRow = { 0xa1, 0x87, 0x30, 0xc0, 0x87, 0x7e, 0x7f };
        struct Case
        {
            const char* m_Name;
            std::uint8_t m_InstrumentSustain;
            std::uint8_t m_CommandSustain;
            double m_LowestRatio;   // second half against first half
            double m_HighestRatio;
        };
        // 15 / 4 = 3.75, 4 / 15 = 0.27 and 8 / 2 = 4, with room for the emulated chip's output stage.
        const Case cases[] = {
            { "rising 4 to 15", 4, 15, 3.0, 4.5 },
            { "falling 15 to 4", 15, 4, 0.2, 0.35 },
            { "rising 2 to 8", 2, 8, 3.2, 4.8 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_Name);
            const Playback::PlaybackRun run = Heard(c.m_InstrumentSustain, c.m_CommandSustain, commandOnLaterRow);
            if (run.m_Loudness.size() != FrameCount)
                continue;
            const double before = MeanLoudness(run, 12, 45);
            const double after = MeanLoudness(run, 60, 95);
            EXPECT_GT(after, c.m_LowestRatio * before) << before << " then " << after;
            EXPECT_LT(after, c.m_HighestRatio * before) << before << " then " << after;
            EXPECT_GT(after, 0.01) << "the note must go on sounding";
        }
    }

    // The same command on the note's own event: the new attack reaches the higher level by
    // itself, so the note sounds as loud as one whose instrument has that level.
    TEST(PlayerSustain, ARisingLevelOnTheNotesOwnEventSoundsFromTheStart)
    {
        const Playback::PlaybackRun raised = Heard(4, 15, { 0xc0, 0xa1, 0x8f, 0x30, 0x7f });
        const Playback::PlaybackRun plain = Heard(15, 15, { 0xa1, 0x8f, 0x30, 0x7f });
        ASSERT_EQ(raised.m_Loudness.size(), FrameCount);
        ASSERT_EQ(plain.m_Loudness.size(), FrameCount);
        for (std::size_t frame = 2; frame < FrameCount; ++frame)
            EXPECT_NEAR(raised.m_Loudness[frame], plain.m_Loudness[frame], 0.05 * plain.m_Loudness[frame]) << "frame " << frame;
    }

    // After a note-off the gate stays off: a rising level does not bring the note back.
    TEST(PlayerSustain, ARisingLevelAfterANoteOffStaysSilent)
    {
        const Playback::PlaybackRun run = Heard(4, 15, { 0xa1, 0x83, 0x30, 0x83, 0x00, 0xc0, 0x87, 0x7e, 0x7f });
        ASSERT_EQ(run.m_Loudness.size(), FrameCount);
        EXPECT_GT(MeanLoudness(run, 6, 23), 0.01);
        EXPECT_LT(MeanLoudness(run, 60, 95), 0.001);
    }

    // The loudness is the heard voice's alone: the song plays on voice 0, so voice 1 is silent
    // (past the first frame, which holds init's step of the main volume).
    TEST(PlayerSustain, OnlyTheHeardVoiceIsMeasured)
    {
        const Playback::PlaybackRun run = Heard(15, 15, { 0xa1, 0x8f, 0x30, 0x7f }, 1);
        ASSERT_EQ(run.m_Loudness.size(), FrameCount);
        EXPECT_LT(MeanLoudness(run, 2, FrameCount - 1), 0.0001);
    }
}
