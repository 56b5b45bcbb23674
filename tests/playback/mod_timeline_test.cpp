#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "playback/core_player.h"
#include "playback/mod_timeline.h"
#include "playback/note_agreement.h"
#include "playback/song_image.h"
#include "support/mod_builder.h"
#include "support/mod_conversion.h"

// Converted modules played frame by frame against the source as libopenmpt plays it, one tick
// per frame: under /x every row of the source starts on the frame of its tick. Channel 1 holds a
// note on every row, so each row start is a note-on of voice 0 in the song; the effects that
// shape the timing stand on the other channels.
namespace
{
    using TestSupport::ModBuilder;
    using TestSupport::ModConversion;

    // The frames on which a voice's gate opens.
    std::vector<std::size_t> GateOpenings(const Playback::PlaybackRun& inRun, int inVoice)
    {
        std::vector<std::size_t> frames;
        for (std::size_t frame = 0; frame < inRun.m_Frames.size(); ++frame)
        {
            const bool open = (inRun.m_Frames[frame].Control(inVoice) & 1) != 0;
            if (open && (frame == 0 || (inRun.m_Frames[frame - 1].Control(inVoice) & 1) == 0))
                frames.push_back(frame);
        }
        return frames;
    }

    struct TimingCase
    {
        const char* m_Name;
        std::function<ModBuilder()> m_Module;
        bool m_Looping = false;     // the source played on round its loop: twice its first pass
    };

    void PrintTo(const TimingCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class ModTiming : public testing::TestWithParam<TimingCase>
    {
    };

    TEST_P(ModTiming, EveryRowStartsOnTheFrameOfItsSourceTick)
    {
        const std::vector<unsigned char> module = GetParam().m_Module().Build();
        const auto once = Playback::ModTimeline::Play(module, 20000);
        ASSERT_TRUE(once.has_value());
        const auto timeline = GetParam().m_Looping ? Playback::ModTimeline::PlayLooping(module, 2 * once->GetTicks().size()) : once;
        ASSERT_TRUE(timeline.has_value());
        ASSERT_GE(timeline->GetRowStarts().size(), 64u);

        const ModConversion run(module, { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        const auto song = Playback::SongImage::FromPrg(run.SongFileBytes());
        ASSERT_TRUE(song.has_value());
        const auto entry = Playback::ReadDriverEntryPoints(*song);
        ASSERT_TRUE(entry.has_value());
        const Playback::PlaybackRun playback = Playback::PlayInCore(*song, *entry, timeline->GetTicks().size());
        ASSERT_TRUE(playback.Completed()) << playback.m_Failure;

        std::vector<std::size_t> rowStarts;
        for (const Playback::ModRowStart& start : timeline->GetRowStarts())
            rowStarts.push_back(start.m_Tick);
        EXPECT_EQ(GateOpenings(playback, 0), rowStarts);

        std::vector<Playback::ModNoteOn> channel1;
        for (const Playback::ModNoteOn& noteOn : timeline->GetNoteOns())
        {
            if (noteOn.m_Channel == 0)
                channel1.push_back(noteOn);
        }
        const Playback::NoteAgreement agreement = Playback::MeasureNoteAgreement(channel1, playback.m_Frames, Playback::VoicesLeavingOut(4), 0, 0x5d);
        EXPECT_EQ(agreement.m_SourceNoteOns, rowStarts.size());
        EXPECT_EQ(agreement.m_Agreeing, agreement.m_SourceNoteOns) << "pitches";
    }

    INSTANTIATE_TEST_SUITE_P(Cases, ModTiming, testing::Values(
        TimingCase { "speed changes mid-song",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 8, 1, 0xf, 0x03).SetEffect(0, 20, 2, 0xf, 0x08).SetEffect(1, 40, 1, 0xf, 0x02); } },
        TimingCase { "swing",
                     [] {
                         ModBuilder module = ModBuilder::WithNoteOnEveryRow({ 0 });
                         for (int row = 0; row < 64; ++row)
                             module.SetEffect(0, row, 1, 0xf, row % 2 == 0 ? 0x04 : 0x05);
                         return module;
                     } },
        TimingCase { "speed on the left-out channel only",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 4, 3, 0xf, 0x03).SetEffect(1, 30, 3, 0xf, 0x07); } },
        TimingCase { "single loop", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 4, 1, 0xe, 0x60).SetEffect(0, 7, 1, 0xe, 0x62); } },
        TimingCase { "two loops in one pattern",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 2, 2, 0xe, 0x60).SetEffect(0, 5, 2, 0xe, 0x61).SetEffect(0, 10, 2, 0xe, 0x60).SetEffect(0, 12, 2, 0xe, 0x61); } },
        TimingCase { "loop on row 0", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 3, 1, 0xe, 0x62); } },
        TimingCase { "loop on the left-out channel", [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 6, 3, 0xe, 0x60).SetEffect(0, 9, 3, 0xe, 0x63); } },
        TimingCase { "pattern delays", [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 5, 2, 0xe, 0xe3).SetEffect(0, 6, 1, 0xe, 0xe1).SetEffect(0, 7, 3, 0xe, 0xe2); } },
        TimingCase { "breaks into later rows", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 20, 1, 0xd, 0x10).SetEffect(1, 40, 3, 0xd, 0x32); } },
        TimingCase { "position jump loops to position 2, speed changed before the jump",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2, 3 }).SetEffect(3, 10, 1, 0xf, 0x03).SetEffect(3, 63, 1, 0xb, 0x02); }, true },
        TimingCase { "jump then break on one row",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 10, 1, 0xb, 0x02).SetEffect(0, 10, 2, 0xd, 0x05); }, true },
        TimingCase { "break then jump on one row",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 10, 1, 0xd, 0x05).SetEffect(0, 10, 2, 0xb, 0x02); }, true },
        TimingCase { "break past row 63", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 9, 2, 0xd, 0x64); }, true },
        TimingCase { "loop with a pattern delay and a speed change in its body",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 4, 1, 0xe, 0x60).SetEffect(0, 5, 2, 0xe, 0xe2).SetEffect(0, 6, 3, 0xf, 0x04).SetEffect(0, 8, 1, 0xe, 0x61); }, true },
        TimingCase { "loops of two channels, one inside the other",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 0, 1, 0xe, 0x60).SetEffect(0, 7, 1, 0xe, 0x61).SetEffect(0, 2, 2, 0xe, 0x60).SetEffect(0, 5, 2, 0xe, 0x61); }, true },
        TimingCase { "song played round its loop to the start", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(1, 10, 2, 0xf, 0x04); }, true },
        // A delayed row that jumps or breaks moves on once more while it is delayed: playback
        // goes on one row past the target, into the next position from row 63.
        TimingCase { "pattern delay on a break row",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 10, 1, 0xe, 0xe1).SetEffect(0, 10, 2, 0xd, 0x05); }, true },
        TimingCase { "long pattern delay on a break row",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 10, 2, 0xd, 0x05).SetEffect(0, 10, 3, 0xe, 0xe3); }, true },
        TimingCase { "pattern delay on a jump row", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 10, 1, 0xe, 0xe2).SetEffect(0, 10, 2, 0xb, 0x02); }, true },
        TimingCase { "pattern delay on a break to row 63",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 10, 1, 0xe, 0xe1).SetEffect(0, 10, 2, 0xd, 0x63); }, true },
        // A loop that repeats comes before a break on its row; the break acts once the loop is done.
        TimingCase { "loop end and break on one row",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 4, 1, 0xe, 0x60).SetEffect(0, 10, 1, 0xe, 0x62).SetEffect(0, 10, 2, 0xd, 0x05); }, true },
        TimingCase { "break and loop end on one row",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 4, 2, 0xe, 0x60).SetEffect(0, 10, 1, 0xd, 0x05).SetEffect(0, 10, 2, 0xe, 0x61); }, true },
        TimingCase { "loop end and jump on one row",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 4, 1, 0xe, 0x60).SetEffect(0, 10, 1, 0xe, 0x61).SetEffect(0, 10, 3, 0xb, 0x02); }, true },
        // A delayed row that loops goes on one row past the loop start. This is libopenmpt's
        // answer for these modules, whose notes reach below the Amiga period range; for a module
        // whose notes all lie inside it libopenmpt runs the loop command again on each repeat of
        // the row, which the conversion does not follow.
        TimingCase { "loop end on a delayed row", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 4, 1, 0xe, 0x60).SetEffect(0, 10, 1, 0xe, 0x62).SetEffect(0, 10, 2, 0xe, 0xe1); }, true },
        TimingCase { "single loop end on a delayed row", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 4, 1, 0xe, 0x60).SetEffect(0, 10, 1, 0xe, 0x61).SetEffect(0, 10, 2, 0xe, 0xe1); }, true },
        TimingCase { "two kept channels set speed on one row: the rightmost wins",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 6, 1, 0xf, 0x05).SetEffect(0, 6, 2, 0xf, 0x03); } },
        TimingCase { "the left-out channel's speed wins over a kept channel's on its row",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 6, 1, 0xf, 0x03).SetEffect(0, 6, 3, 0xf, 0x05).SetEffect(1, 3, 2, 0xf, 0x02); } },
        TimingCase { "jump with a break row on the left-out channel",
                     [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1, 2 }).SetEffect(0, 12, 3, 0xb, 0x02).SetEffect(2, 40, 3, 0xd, 0x20); }, true },
        TimingCase { "loop end on a long delayed row", [] { return ModBuilder::WithNoteOnEveryRow({ 0, 1 }).SetEffect(0, 4, 1, 0xe, 0x60).SetEffect(0, 10, 1, 0xe, 0x63).SetEffect(0, 10, 2, 0xe, 0xe2); }, true }));

    // The plain conversion keeps only the first speed: its rows drift from the source's after the
    // first change, which is what /x mends.
    TEST(ModTimingPlain, RowsDriftAfterASpeedChange)
    {
        const std::vector<unsigned char> module = ModBuilder::WithNoteOnEveryRow({ 0 }).SetEffect(0, 8, 1, 0xf, 0x03).Build();
        const auto timeline = Playback::ModTimeline::Play(module, 5000);
        ASSERT_TRUE(timeline.has_value());
        const ModConversion run(module);
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        const auto song = Playback::SongImage::FromPrg(run.SongFileBytes());
        ASSERT_TRUE(song.has_value());
        const Playback::PlaybackRun playback = Playback::PlayInCore(*song, *Playback::ReadDriverEntryPoints(*song), timeline->GetTicks().size());
        const Playback::NoteAgreement agreement = Playback::MeasureNoteAgreement(timeline->GetNoteOns(), playback.m_Frames, Playback::VoicesLeavingOut(4), 0, 0x5d);
        // Rows 0 to 8 agree; from row 9 on the song's rows last 6 frames, the source's 3.
        EXPECT_EQ(agreement.m_SourceNoteOns, 64u);
        EXPECT_LT(agreement.m_Agreeing, 20u);
        EXPECT_GE(agreement.m_Agreeing, 9u);
    }
}
