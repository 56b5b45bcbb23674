/*
 * Checks how source note-ons are matched with gate openings in recorded SID registers, and how
 * those note-ons are taken from a module. The agreement tests write the source notes by hand and
 * let Frames make the song side, with PalFrequency turning notes into register values that the
 * measurement must read back as the same notes. The timeline tests build a small module, or pass
 * bytes that are none, and look at the ticks, row starts and note-ons that come out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "playback/mod_timeline.h"
#include "playback/note_agreement.h"
#include "support/mod_builder.h"

namespace
{
    // The PAL register value of a note, from 16.35 Hz at C-0 and the PAL clock of 985,248 Hz.
    std::uint16_t PalFrequency(int inNote)
    {
        // The SID steps its 24-bit phase by this value once per clock, hence 2^24 / clock. Note 48
        // is 261.63 Hz and gives 4455. Notes up to 94 fit in 16 bits; 95 would come to about
        // 67,280 and be cut off by the cast.
        return static_cast<std::uint16_t>(std::lround(16.351597831287414 * std::pow(2.0, inNote / 12.0) * 16777216.0 / 985248.0));
    }

    TEST(NearestNote, ReadsPalFrequenciesBackAsNotes)
    {
        // Up to B-7, the highest note whose register value fits 16 bits.
        for (int note = 0; note < 95; ++note)
            EXPECT_EQ(Playback::NearestNote(PalFrequency(note)), note) << note;
        // Less than half a half step off still counts as the note.
        EXPECT_EQ(Playback::NearestNote(static_cast<std::uint16_t>(PalFrequency(48) * 1.02)), 48);
        // A factor of 1.04 is about 0.68 of a half step, past the midpoint at about 1.029, so the
        // next note is nearer.
        EXPECT_EQ(Playback::NearestNote(static_cast<std::uint16_t>(PalFrequency(48) * 1.04)), 49);
        // Zero has no pitch; -1 keeps it apart from note 0.
        EXPECT_EQ(Playback::NearestNote(0), -1);
    }

    // The argument counts channels from 1, while the result is indexed from 0 and holds -1 for the
    // channel without a voice. Leaving out 3 therefore moves the fourth channel to voice 2.
    TEST(VoicesLeavingOut, KeptChannelsTakeTheVoicesInOrder)
    {
        EXPECT_EQ(Playback::VoicesLeavingOut(4), (Playback::ChannelVoices { 0, 1, 2, -1 }));
        EXPECT_EQ(Playback::VoicesLeavingOut(1), (Playback::ChannelVoices { -1, 0, 1, 2 }));
        EXPECT_EQ(Playback::VoicesLeavingOut(3), (Playback::ChannelVoices { 0, 1, -1, 2 }));
    }

    // Frames in which voice 0 opens its gate on the given frames with the given notes, with
    // triangle or with noise.
    std::vector<Playback::SidRegisters> Frames(std::size_t inCount, const std::vector<std::pair<std::size_t, int>>& inOpenings, std::uint8_t inWaveform = 0x10)
    {
        std::vector<Playback::SidRegisters> frames(inCount);
        for (const auto& [frame, note] : inOpenings)
        {
            // The gate stays open for three frames, cut off at the end of the recording. Openings
            // must lie at least four frames apart to count as separate ones, since the gate needs
            // a closed frame in between.
            for (std::size_t held = frame; held < std::min(frame + 3, inCount); ++held)
            {
                frames[held].m_Bytes[0] = static_cast<std::uint8_t>(PalFrequency(note) & 0xff);
                frames[held].m_Bytes[1] = static_cast<std::uint8_t>(PalFrequency(note) >> 8);
                // Bit 0 of the control register is the gate; the waveform sits in the upper bits.
                frames[held].m_Bytes[4] = static_cast<std::uint8_t>(inWaveform | 1);
            }
        }
        return frames;
    }

    // Only the frame where the gate opens counts, not those where it is held: an opening on frame
    // 8 still sounds on frame 10 but is two frames off, so it does not agree.
    TEST(NoteAgreement, CountsNoteOnsOnTheFrameOrOneAwayAtTheirPitch)
    {
        struct Case
        {
            const char* m_Name;
            Playback::ModNoteOn m_Source;
            std::vector<std::pair<std::size_t, int>> m_Song;
            std::size_t m_Agreeing;
        };
        const Case cases[] = {
            { "same frame and note", { 10, 0, 40 }, { { 10, 40 } }, 1 },
            { "a frame early", { 10, 0, 40 }, { { 9, 40 } }, 1 },
            { "a frame late", { 10, 0, 40 }, { { 11, 40 } }, 1 },
            { "two frames late", { 10, 0, 40 }, { { 12, 40 } }, 0 },
            { "another note", { 10, 0, 40 }, { { 10, 41 } }, 0 },
            { "gate already open", { 10, 0, 40 }, { { 8, 40 } }, 0 },
        };
        for (const Case& c : cases)
        {
            const auto agreement = Playback::MeasureNoteAgreement({ c.m_Source }, Frames(20, c.m_Song), Playback::VoicesLeavingOut(4), 0, 0x5d);
            // A note-on without an answer still counts as a source note-on, which is what lowers
            // the share.
            EXPECT_EQ(agreement.m_SourceNoteOns, 1u) << c.m_Name;
            EXPECT_EQ(agreement.m_Agreeing, c.m_Agreeing) << c.m_Name;
        }
    }

    TEST(NoteAgreement, LeftOutChannelsAndNotesPastTheFramesDoNotCount)
    {
        // Tick, channel and note: the first lies on the left-out channel, the second on tick 30 of
        // a 20-frame recording, and only the third is measured.
        const std::vector<Playback::ModNoteOn> source = { { 2, 3, 40 }, { 30, 0, 40 }, { 4, 0, 40 } };
        const auto agreement = Playback::MeasureNoteAgreement(source, Frames(20, { { 4, 40 } }), Playback::VoicesLeavingOut(4), 0, 0x5d);
        EXPECT_EQ(agreement.m_SourceNoteOns, 1u);
        EXPECT_EQ(agreement.m_Agreeing, 1u);
        EXPECT_DOUBLE_EQ(agreement.Share(), 1.0);
    }

    TEST(NoteAgreement, OneSongNoteOnAnswersOneSourceNoteOn)
    {
        // Two source notes a frame apart, one gate opening: one agrees.
        const std::vector<Playback::ModNoteOn> source = { { 5, 0, 40 }, { 6, 0, 40 } };
        // The opening on frame 5 is within reach of both notes, but once matched it is used up, so
        // the share is 1 / 2.
        const auto agreement = Playback::MeasureNoteAgreement(source, Frames(20, { { 5, 40 } }), Playback::VoicesLeavingOut(4), 0, 0x5d);
        EXPECT_EQ(agreement.m_Agreeing, 1u);
        EXPECT_DOUBLE_EQ(agreement.Share(), 0.5);
    }

    TEST(NoteAgreement, DrumsOpeningWithNoiseAgreeAtAnyPitch)
    {
        const auto noise = Playback::MeasureNoteAgreement({ { 3, 0, 40 } }, Frames(10, { { 3, 70 } }, 0x80), Playback::VoicesLeavingOut(4), 0, 0x5d);
        EXPECT_EQ(noise.m_Agreeing, 1u);
        // Noise frees the pitch but not the timing: frame 5 is two away from tick 3.
        const auto late = Playback::MeasureNoteAgreement({ { 3, 0, 40 } }, Frames(10, { { 5, 70 } }, 0x80), Playback::VoicesLeavingOut(4), 0, 0x5d);
        EXPECT_EQ(late.m_Agreeing, 0u) << "the frame still counts";
    }

    TEST(NoteAgreement, TranspositionAndTheHighestNoteApply)
    {
        // The source note is moved before it is compared: 40 + 12 = 52.
        const auto transposed = Playback::MeasureNoteAgreement({ { 3, 0, 40 } }, Frames(10, { { 3, 52 } }), Playback::VoicesLeavingOut(4), 12, 0x5d);
        EXPECT_EQ(transposed.m_Agreeing, 1u);
        // Source notes above the highest note are taken as that note, so 95 is compared as $5D =
        // 93.
        const auto clamped = Playback::MeasureNoteAgreement({ { 3, 0, 95 } }, Frames(10, { { 3, 0x5d } }), Playback::VoicesLeavingOut(4), 0, 0x5d);
        EXPECT_EQ(clamped.m_Agreeing, 1u);
    }

    // Note-ons as libopenmpt plays a module: a row's notes on its first tick, a note delay EDx x
    // ticks later (none when x reaches the speed), none for tone portamento; rows last 6 ticks.
    TEST(ModTimeline, NoteOnsOfRowsDelaysAndPortamento)
    {
        TestSupport::ModBuilder module;
        // Of the four notes two sound: row 0 at tick 0, and row 1 at 6 + 2 = 8. Row 2 is a tone
        // portamento, and the delay of 6 on row 3 reaches the speed.
        module.SetNote(0, 0, 0, 37, 1).SetNote(0, 1, 1, 38, 1, 0xe, 0xd2).SetNote(0, 2, 2, 39, 1, 0x3, 0x10).SetNote(0, 3, 3, 40, 1, 0xe, 0xd6);
        const auto timeline = Playback::ModTimeline::Play(module.Build(), 1000);
        ASSERT_TRUE(timeline.has_value());
        ASSERT_EQ(timeline->GetTicks().size(), 64u * 6);
        ASSERT_EQ(timeline->GetRowStarts().size(), 64u);
        EXPECT_EQ(timeline->GetRowStarts()[3].m_Tick, 18u);
        const std::vector<Playback::ModNoteOn>& noteOns = timeline->GetNoteOns();
        ASSERT_EQ(noteOns.size(), 2u);
        EXPECT_EQ(noteOns[0].m_Tick, 0u);
        EXPECT_EQ(noteOns[0].m_Channel, 0);
        EXPECT_EQ(noteOns[0].m_Note, 36) << "period 856 is the 37th of the table";
        EXPECT_EQ(noteOns[1].m_Tick, 8u);
        EXPECT_EQ(noteOns[1].m_Channel, 1);
        EXPECT_EQ(noteOns[1].m_Note, 37);
    }

    // Bytes that are no module give an empty optional, so callers must test it before use.
    TEST(ModTimeline, UnreadableModuleGivesNoTimeline)
    {
        EXPECT_FALSE(Playback::ModTimeline::Play({ 1, 2, 3 }, 100).has_value());
    }
}
