/*
 * Synthesises four short samples, wraps each in a one-pattern module, converts it and compares the
 * loudness curve of the converted voice with that of the source channel. Each case carries its
 * waveform together with the results expected from it, so one list drives both tests. The first
 * test checks the designed instrument's table bytes and its agreement; the second converts the
 * drum cases with and without the "/x" option and requires a clear gain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "playback/loudness_agreement.h"
#include "playback/mod_channel_loudness.h"
#include "playback/sidplayfp_player.h"
#include "playback/song_image.h"
#include "support/mod_builder.h"
#include "support/mod_conversion.h"

// Loudness agreement of designed instruments, measured as the benchmark does: the source channel
// alone as libopenmpt plays it tick by tick against our voice alone as libsidplayfp plays it
// frame by frame. One synthetic module per kind of sample: channel 1 plays it at C-3 (period
// 214, 16574 values per second) on rows 0, 16, 32 and 48 at speed 6, so every note has 96
// frames; the bounds are what each case shows, with some room.
namespace
{
    using namespace QMR::TableKind;
    using TestSupport::ModBuilder;
    using TestSupport::ModConversion;
    using Row = std::vector<unsigned char>;

    constexpr double Rate = 3546895.0 / 214;
    constexpr double Pi = 3.14159265358979323846;
    // 64 rows of 6 ticks give 384 frames, the whole pattern once.
    constexpr std::size_t Frames = 64 * 6;

    std::vector<signed char> Samples(double inSeconds, const std::function<double(double)>& inWave)
    {
        std::vector<signed char> data;
        // Dividing and multiplying by 2 rounds the count down to even, since a MOD file stores
        // sample lengths in 16-bit words: 0.5 s gives 8287 values, cut to 8286. The wave is called
        // once per index in rising order, which the stateful noise and kick waves rely on.
        for (int index = 0; index < static_cast<int>(inSeconds * Rate) / 2 * 2; ++index)
            data.push_back(static_cast<signed char>(std::lround(std::clamp(inWave(index / Rate), -1.0, 1.0) * 127.0)));
        return data;
    }

    struct Case
    {
        const char* m_Name;
        std::vector<signed char> m_Data;
        bool m_Loops;
        // Also picks the cases of the second test, which runs just those with 0x81.
        unsigned char m_FirstWaveform;  // of the designed wave program
        bool m_Sustains;
        // Both bounds are exclusive: a result equal to the bound fails.
        double m_LowestCorrelation;
        double m_LowestSounding;
    };

    std::vector<Case> Cases()
    {
        // The fixed seed makes the noise, and so the measured agreement, the same on every run.
        unsigned int state = 3;
        const auto noise = [&state]() {
            state = state * 1103515245u + 12345u;
            // The 16 bits taken, 0 to 65535, map to -1.0 up to just below 1.0.
            return static_cast<double>((state >> 8) & 0xffff) / 32768.0 - 1.0;
        };
        double phase = 0.0;
        // The lambdas hold references to locals, which is fine because Samples calls them before
        // this function returns; the cases keep finished data.
        return {
            { "decaying one-shot", Samples(1.0, [](double inTime) { return std::exp(-5.0 * inTime) * std::sin(2 * Pi * 261.6 * inTime); }), false,
              0x11, false, 0.8, 0.85 },
            { "looped pad", Samples(0.5, [](double inTime) { return 2.0 * std::fmod(inTime * 261.6, 1.0) - 1.0; }), true, 0x21, true, 0.6, 0.95 },
            { "noise burst", Samples(0.12, [&noise](double inTime) { return std::exp(-25.0 * inTime) * noise(); }), false, 0x81, false, 0.7, 0.85 },
            { "kick with falling pitch", Samples(0.3, [&phase](double inTime) {
                  // Phase is summed in cycles, one step per value, because the pitch moves from
                  // 160 Hz towards 50 Hz; multiplying the time by the current pitch would give a
                  // wrong sweep.
                  phase += (50.0 + 110.0 * std::exp(-12.0 * inTime)) / Rate;
                  return std::exp(-8.0 * inTime) * std::sin(2 * Pi * phase);
              }), false, 0x81, false, 0.7, 0.85 },
        };
    }

    std::vector<unsigned char> ModuleOf(const Case& inCase)
    {
        ModBuilder module;
        module.SetSampleName(1, inCase.m_Name);
        module.SetSample(1, inCase.m_Data, 64, 0, inCase.m_Loops ? static_cast<int>(inCase.m_Data.size()) : 0);
        for (int row = 0; row < 64; row += 16)
            module.SetNote(0, row, 0, 49, 1);
        // Volume 0 at row 40 cuts the note of row 32 after 8 rows, 48 of its 96 frames, so even
        // the looped sample has a silent stretch to compare.
        if (inCase.m_Loops)
            module.SetEffect(0, 40, 0, 0xc, 0x00);  // one note ends early
        return module.Build();
    }

    // Callers assert HasSongFile first, as the song bytes are read at once.
    Playback::LoudnessAgreement Channel1Agreement(const std::vector<unsigned char>& inModule, const ModConversion& inRun)
    {
        const auto image = Playback::SongImage::FromPrg(inRun.SongFileBytes());
        const auto entryPoints = image ? Playback::ReadDriverEntryPoints(*image) : std::nullopt;
        const auto source = Playback::PlayModChannelLoudness(inModule, 0, Frames);
        EXPECT_TRUE(entryPoints && source);
        // A function that returns a value can't use ASSERT, so the failure is recorded above and
        // an empty agreement returned before the optionals are dereferenced.
        if (!entryPoints || !source)
            return {};
        // Taking the length from the source makes both runs cover the same number of frames.
        const Playback::PlaybackRun ours = Playback::PlayVoiceInSidplayfp(*image, *entryPoints, source->size(), 0);
        EXPECT_TRUE(ours.Completed()) << ours.m_Failure;
        return Playback::CompareLoudness(*source, ours.m_Loudness);
    }

    TEST(ModInstrumentsLoudness, DesignedInstrumentsFollowTheirSamples)
    {
        for (const Case& c : Cases())
        {
            SCOPED_TRACE(c.m_Name);
            const std::vector<unsigned char> module = ModuleOf(c);
            const ModConversion run(module, { "/x" });
            ASSERT_TRUE(run.HasSongFile()) << run.Errors();

            const QMR::Interface::Table instruments = run.Table(Instruments);
            const QMR::Interface::Table wave = run.Table(Wave);
            // Tables are stored row by row: this is row 1, column 5, and its value is used as a
            // row index into the wave table.
            const int waveRow = instruments.m_Bytes[1 * instruments.m_ColumnCount + 5];
            EXPECT_EQ(wave.m_Bytes[static_cast<std::size_t>(waveRow * wave.m_ColumnCount)], c.m_FirstWaveform);
            // Sustain is the high four bits, so 0xA8 would give 10.
            const int sustain = instruments.m_Bytes[1 * instruments.m_ColumnCount + 1] >> 4;
            EXPECT_EQ(sustain > 0, c.m_Sustains) << "sustain " << sustain;

            const Playback::LoudnessAgreement agreement = Channel1Agreement(module, run);
            EXPECT_EQ(agreement.m_Frames, Frames);
            EXPECT_GT(agreement.m_Correlation, c.m_LowestCorrelation);
            EXPECT_GT(agreement.m_Sounding, c.m_LowestSounding);
        }
    }

    // Today's fixed sound holds every note as a tone: drums ring on until the next note, where
    // their samples have long ended.
    TEST(ModInstrumentsLoudness, TheFixedSoundHoldsDrumsOn)
    {
        for (const Case& c : Cases())
        {
            if (c.m_FirstWaveform != 0x81)
                continue;
            SCOPED_TRACE(c.m_Name);
            const std::vector<unsigned char> module = ModuleOf(c);
            const ModConversion fixed(module);
            const ModConversion designed(module, { "/x" });
            ASSERT_TRUE(fixed.HasSongFile());
            ASSERT_TRUE(designed.HasSongFile());
            const Playback::LoudnessAgreement before = Channel1Agreement(module, fixed);
            const Playback::LoudnessAgreement after = Channel1Agreement(module, designed);
            // At 50 ticks per second the 0.12 s burst lasts about 6 of a note's 96 frames and the
            // 0.3 s kick about 15, which leaves ample room for the 0.5 margin when a voice is
            // held.
            EXPECT_GT(before.m_OursSounds, before.m_SourceSounds + 0.5);
            EXPECT_GT(after.m_Sounding, before.m_Sounding + 0.5);
        }
    }
}
