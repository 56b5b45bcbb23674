#include "converter/instrument_design/instrument_design.h"
#include "converter/instrument_design/loudness_envelope.h"
#include "converter/instrument_design/played_sample.h"
#include "converter/instrument_design/sid_envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

// Instruments designed from synthetic samples whose nature is known by construction: a decaying
// sine, a looped sawtooth pad, a looped pulse, a burst of noise and a kick (a sine whose pitch
// falls). They are played at period 428 (8287 values per second, about 165 per frame).
namespace Converter::InstrumentDesign
{
    namespace
    {
        constexpr unsigned int Period = 428;
        constexpr double Rate = AmigaPalClock / Period;
        constexpr double Pi = 3.14159265358979323846;

        ModModule::Sample MakeSample(int inLength, const std::function<double(double)>& inWave, int inLoopStart = 0, int inLoopLength = 0)
        {
            ModModule::Sample sample;
            sample.m_Length = inLength;
            sample.m_Volume = 64;
            sample.m_LoopStart = inLoopStart;
            sample.m_LoopLength = inLoopLength;
            sample.m_IsPresent = true;
            for (int index = 0; index < inLength; ++index)
                sample.m_Data.push_back(static_cast<signed char>(std::lround(std::clamp(inWave(index / Rate), -1.0, 127.0 / 128.0) * 127.0)));
            return sample;
        }

        // A single period of 64 values repeated: 8287 / 64 = 129 Hz.
        ModModule::Sample LoopedCycles(const std::function<double(double)>& inCycle)
        {
            return MakeSample(64 * 40, [&inCycle](double inTime) { return inCycle(std::fmod(inTime * Rate, 64.0) / 64.0); }, 0, 64 * 40);
        }

        double Noise(unsigned int& inState)
        {
            inState = inState * 1103515245u + 12345u;
            return static_cast<double>((inState >> 8) & 0xffff) / 32768.0 - 1.0;
        }

        // The share of frames where the design's envelope and the sample are both above or both
        // below -30 dB, and the correlation of their dB envelopes over the frames where either
        // is above -40 dB.
        struct Agreement
        {
            double m_Sounding = 0.0;
            double m_Correlation = 0.0;
        };

        Agreement EnvelopeAgreement(const ModModule::Sample& inSample, const DesignedInstrument& inDesign)
        {
            const LoudnessEnvelope loudness = MeasureLoudness(PlayedSample(inSample, Period));
            const std::vector<double> ours = SidEnvelopeLevels(inDesign.m_Envelope, static_cast<int>(loudness.m_Decibels.size()));
            std::vector<double> a;
            std::vector<double> b;
            int agreeing = 0;
            for (std::size_t frame = 0; frame < ours.size(); ++frame)
            {
                const double source = loudness.m_Decibels[frame];
                const double sid = Decibels(ours[frame], 1.0);
                agreeing += (source > -30.0) == (sid > -30.0) ? 1 : 0;
                if (source > FloorDecibels || sid > FloorDecibels)
                {
                    a.push_back(source);
                    b.push_back(sid);
                }
            }
            const double meanA = std::accumulate(a.begin(), a.end(), 0.0) / a.size();
            const double meanB = std::accumulate(b.begin(), b.end(), 0.0) / b.size();
            double ab = 0.0, aa = 0.0, bb = 0.0;
            for (std::size_t index = 0; index < a.size(); ++index)
            {
                ab += (a[index] - meanA) * (b[index] - meanB);
                aa += (a[index] - meanA) * (a[index] - meanA);
                bb += (b[index] - meanB) * (b[index] - meanB);
            }
            return { static_cast<double>(agreeing) / ours.size(), aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 1.0 };
        }
    }

    TEST(InstrumentDesign, ADecayingOneShotTone)
    {
        // 440 Hz sine falling by 60 dB over a second, cut at 1.2 s: a tone that fades out.
        const ModModule::Sample sample = MakeSample(static_cast<int>(1.2 * Rate),
                                                    [](double inTime) { return std::exp(-6.9 * inTime) * std::sin(2 * Pi * 440 * inTime); });
        const DesignedInstrument design = DesignInstrument(sample, Period);
        EXPECT_EQ(design.m_Character, Character::Tonal);
        // A sine's nearest SID waveform is the triangle (third harmonic at -19 dB).
        EXPECT_EQ(design.m_Waveform.m_Waveform, Waveform::Triangle);
        EXPECT_NEAR(design.m_Waveform.m_Frequency, 440.0, 10.0);
        EXPECT_EQ(design.m_WaveProgram, (Rows{ { 0x11, 0x00 }, { 0x7f, 0x00 } }));
        EXPECT_EQ(design.m_Envelope.m_Sustain, 0) << "a sample without a loop decays to silence";
        EXPECT_GE(design.m_Envelope.m_Decay, 8) << "it fades over a second, not at once";
        const Agreement agreement = EnvelopeAgreement(sample, design);
        EXPECT_GT(agreement.m_Correlation, 0.9);
        EXPECT_GT(agreement.m_Sounding, 0.85);
    }

    TEST(InstrumentDesign, ALoopedPadSustainsAtItsLoopsLevel)
    {
        // A sawtooth at full level that loops for good.
        const ModModule::Sample sample = LoopedCycles([](double inPhase) { return 2.0 * inPhase - 1.0; });
        const DesignedInstrument design = DesignInstrument(sample, Period);
        EXPECT_EQ(design.m_Character, Character::Tonal);
        EXPECT_EQ(design.m_Waveform.m_Waveform, Waveform::Sawtooth);
        EXPECT_EQ(design.m_WaveProgram, (Rows{ { 0x21, 0x00 }, { 0x7f, 0x00 } }));
        EXPECT_EQ(design.m_Envelope.m_Attack, 0);
        EXPECT_EQ(design.m_Envelope.m_Sustain, 15);
        // The volume scales the sustain level: half volume, half the level (rounded).
        EXPECT_EQ(design.AtVolume(32).m_Sustain, 8);
        EXPECT_EQ(design.AtVolume(0).m_Sustain, 0);
        EXPECT_EQ(design.AtVolume(64).m_Sustain, 15);
        EXPECT_GT(EnvelopeAgreement(sample, design).m_Sounding, 0.95);
    }

    TEST(InstrumentDesign, APulseTakesItsWidthFromTheHarmonics)
    {
        // Duty 1/4: harmonics 4 and 8 are missing, which only a pulse of width $400 shows.
        const ModModule::Sample sample = LoopedCycles([](double inPhase) { return inPhase < 0.25 ? 0.9 : -0.9; });
        const DesignedInstrument design = DesignInstrument(sample, Period);
        EXPECT_EQ(design.m_Waveform.m_Waveform, Waveform::Pulse);
        EXPECT_EQ(design.m_Waveform.m_PulseWidth, 0x400);
        EXPECT_EQ(design.m_WaveProgram.front(), (std::vector<unsigned char>{ 0x41, 0x00 }));
        EXPECT_EQ(design.m_PulseProgram, (Rows{ { 0x84, 0x00, 0x00 }, { 0x7f, 0x00, 0x00 } }));
    }

    TEST(InstrumentDesign, AMovingPulseWidthGetsAPulseSweep)
    {
        // A pulse whose duty moves from 1/8 to 1/2 over 40 frames.
        const ModModule::Sample sample = MakeSample(static_cast<int>(2.0 * Rate), [](double inTime) {
            const double duty = 0.125 + 0.375 * std::min(1.0, inTime / 0.8);
            return std::fmod(inTime * 129.5, 1.0) < duty ? 0.9 : -0.9;
        }, 0, static_cast<int>(2.0 * Rate));
        const DesignedInstrument design = DesignInstrument(sample, Period);
        ASSERT_EQ(design.m_Waveform.m_Waveform, Waveform::Pulse);
        ASSERT_GT(design.m_Waveform.m_SweepFrames, 0);
        EXPECT_LT(design.m_Waveform.m_PulseWidth, design.m_Waveform.m_SweepWidth);
        ASSERT_EQ(design.m_PulseProgram.size(), 4u);
        EXPECT_GE(design.m_PulseProgram[0][0], 0x80) << "the sweep starts by setting the width";
        EXPECT_LT(design.m_PulseProgram[1][0], 0x80) << "then modulates it";
        EXPECT_EQ(design.m_PulseProgram[3], (std::vector<unsigned char>{ 0x7f, 0x00, 0x01 }));
    }

    TEST(InstrumentDesign, ANoiseBurstIsADrumThatStartsOnNoise)
    {
        unsigned int state = 1;
        const ModModule::Sample sample = MakeSample(static_cast<int>(0.15 * Rate),
                                                    [&state](double inTime) { return std::exp(-20.0 * inTime) * Noise(state); });
        const DesignedInstrument design = DesignInstrument(sample, Period);
        EXPECT_EQ(design.m_Character, Character::NoiseDrum);
        // Noise at the played note for the first frame, then noise at an absolute note, held.
        ASSERT_EQ(design.m_WaveProgram.size(), 3u);
        EXPECT_EQ(design.m_WaveProgram[0], (std::vector<unsigned char>{ 0x81, 0x00 }));
        EXPECT_EQ(design.m_WaveProgram[1][0], 0x81);
        EXPECT_GT(design.m_WaveProgram[1][1], 0x80) << "an absolute note";
        EXPECT_EQ(design.m_WaveProgram[2], (std::vector<unsigned char>{ 0x7f, 0x01 }));
        EXPECT_EQ(design.m_Envelope.m_Sustain, 0);
        const Agreement agreement = EnvelopeAgreement(sample, design);
        EXPECT_GT(agreement.m_Sounding, 0.85);
        EXPECT_GT(agreement.m_Correlation, 0.8);
    }

    // The SID cannot lower a note's peak; a quieter one-shot instead gets an envelope that falls
    // below each level as soon as the quieter sample does: the same 0.3 s decaying noise at
    // volume 8 (-18 dB) decays faster, and follows the quieter sample better than the full
    // volume's envelope would.
    TEST(InstrumentDesign, AQuieterOneShotFadesSooner)
    {
        unsigned int state = 9;
        const ModModule::Sample sample = MakeSample(static_cast<int>(0.3 * Rate),
                                                    [&state](double inTime) { return std::exp(-10.0 * inTime) * Noise(state); });
        const DesignedInstrument design = DesignInstrument(sample, Period);
        ASSERT_EQ(design.m_Envelope.m_Sustain, 0);
        const Adsr quiet = design.AtVolume(8);
        EXPECT_LT(quiet.m_Decay, design.m_Envelope.m_Decay);
        EXPECT_EQ(quiet.m_Sustain, 0);

        const auto error = [&design](const Adsr& inEnvelope) {
            const std::vector<double> levels = SidEnvelopeLevels(inEnvelope, static_cast<int>(design.m_Loudness.m_Decibels.size()));
            double sum = 0.0;
            for (std::size_t frame = 0; frame < levels.size(); ++frame)
            {
                const double difference = Decibels(levels[frame], 1.0) - std::max(FloorDecibels, design.m_Loudness.m_Decibels[frame] - 18.06);
                sum += difference * difference;
            }
            return sum;
        };
        EXPECT_LT(error(quiet), error(design.m_Envelope));
        EXPECT_EQ(design.AtVolume(64).m_Decay, design.m_Envelope.m_Decay);
    }

    TEST(InstrumentDesign, AKickFallsInPitchThroughAbsoluteNotes)
    {
        // A sine falling from 160 Hz to 50 Hz over 0.3 s as it fades out.
        double phase = 0.0;
        const ModModule::Sample sample = MakeSample(static_cast<int>(0.3 * Rate), [&phase](double inTime) {
            phase += (50.0 + 110.0 * std::exp(-12.0 * inTime)) / Rate;
            return std::exp(-8.0 * inTime) * std::sin(2 * Pi * phase);
        });
        const DesignedInstrument design = DesignInstrument(sample, Period);
        ASSERT_EQ(design.m_Character, Character::Kick);
        const Rows& wave = design.m_WaveProgram;
        ASSERT_GE(wave.size(), 4u);
        EXPECT_EQ(wave.front(), (std::vector<unsigned char>{ 0x81, 0x00 })) << "drums start on noise, at the played note";
        for (std::size_t row = 1; row + 1 < wave.size(); ++row)
        {
            EXPECT_EQ(wave[row][0], 0x11);
            EXPECT_GT(wave[row][1], 0x80) << "absolute notes";
            if (row > 1)
            {
                EXPECT_LE(wave[row][1], wave[row - 1][1]) << "the pitch falls, row " << row;
            }
        }
        EXPECT_GT(wave[1][1], wave[wave.size() - 2][1]);
        EXPECT_EQ(wave.back(), (std::vector<unsigned char>{ 0x7f, static_cast<unsigned char>(wave.size() - 2) })) << "holds the last note";
        // 13 frames: at most two of them may disagree.
        EXPECT_GT(EnvelopeAgreement(sample, design).m_Sounding, 0.8);
    }

    TEST(InstrumentDesign, TheSameSampleGivesTheSameDesign)
    {
        unsigned int state = 7;
        const ModModule::Sample sample = MakeSample(3000, [&state](double) { return Noise(state) * 0.5; }, 1000, 2000);
        const DesignedInstrument first = DesignInstrument(sample, Period);
        const DesignedInstrument second = DesignInstrument(sample, Period);
        EXPECT_EQ(first.m_Description, second.m_Description);
        EXPECT_EQ(first.m_WaveProgram, second.m_WaveProgram);
        EXPECT_EQ(first.m_PulseProgram, second.m_PulseProgram);
    }
}
