#include "converter/instrument_design/waveform_match.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "converter/instrument_design/signal_measures.h"

namespace Converter::InstrumentDesign
{
    namespace
    {
        constexpr double Pi = 3.14159265358979323846;
        constexpr int HarmonicCount = 8;
        constexpr double HarmonicFloor = -30.0;     // harmonics quieter than this do not shape the sound
        constexpr double LowestPitch = 25.0;
        constexpr double HighestPitch = 2000.0;
        constexpr double PeriodicCorrelation = 0.5;
        constexpr int AnalysedValues = 4096;
        constexpr std::size_t OpeningValues = 1024;
        constexpr int SweepWindows = 25;            // frames of a timbre watched for a moving width
        constexpr int MovingWidth = 0x200;          // the best width moves by at least this
        constexpr int PulseSteps = 8;               // widths 1/16 to 8/16 of the period

        // Harmonics 1 to 8 in dB relative to the first, no lower than the floor: what the
        // comparison of two sets of harmonics looks at.
        using Levels = std::array<double, HarmonicCount>;

        Levels LevelsOf(const std::vector<double>& inHarmonics)
        {
            Levels levels;
            for (int harmonic = 0; harmonic < HarmonicCount; ++harmonic)
                levels[static_cast<std::size_t>(harmonic)] = std::max(HarmonicFloor, Decibels(inHarmonics[static_cast<std::size_t>(harmonic)], inHarmonics[0]));
            return levels;
        }

        double Difference(const Levels& inA, const Levels& inB)
        {
            double sum = 0.0;
            for (std::size_t harmonic = 0; harmonic < inA.size(); ++harmonic)
            {
                const double difference = inA[harmonic] - inB[harmonic];
                sum += difference * difference;
            }
            return sum;
        }

        // The waveforms a sample is compared with, in the order of preference on a tie: triangle,
        // sawtooth, then the pulse widths 1/16 to 8/16. Their levels are worked out once a run.
        struct Candidate
        {
            Waveform m_Waveform;
            int m_PulseWidth;
            Levels m_Levels;
        };

        const std::vector<Candidate>& Candidates()
        {
            static const std::vector<Candidate> candidates = [] {
                std::vector<Candidate> list;
                const auto add = [&list](Waveform inWaveform, int inPulseWidth) {
                    list.push_back({ inWaveform, inPulseWidth, LevelsOf(WaveformHarmonics(inWaveform, inPulseWidth)) });
                };
                // A triangle or sawtooth keeps the width a choice starts with.
                add(Waveform::Triangle, WaveformChoice().m_PulseWidth);
                add(Waveform::Sawtooth, WaveformChoice().m_PulseWidth);
                for (int step = 1; step <= PulseSteps; ++step)
                    add(Waveform::Pulse, step * 0x100);
                return list;
            }();
            return candidates;
        }

        // The probe for harmonics 1 to 8 of the fundamental of inCyclesPerValue; the harmonics at
        // or above half the sample rate are not there (0).
        AmplitudeProbe HarmonicsProbe(double inCyclesPerValue)
        {
            std::vector<double> frequencies;
            for (int harmonic = 1; harmonic <= HarmonicCount && harmonic * inCyclesPerValue < 0.5; ++harmonic)
                frequencies.push_back(harmonic * inCyclesPerValue);
            return AmplitudeProbe(std::move(frequencies));
        }

        // Harmonics 1 to 8 of the stretch.
        std::vector<double> Harmonics(AmplitudeProbe& ioProbe, const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd)
        {
            std::vector<double> harmonics = ioProbe.Measure(inSignal, inFirst, inEnd);
            harmonics.resize(HarmonicCount, 0.0);
            return harmonics;
        }
    }

    std::vector<double> WaveformHarmonics(Waveform inWaveform, int inPulseWidth)
    {
        std::vector<double> harmonics;
        const double duty = std::clamp(inPulseWidth, 1, 4095) / 4096.0;
        for (int harmonic = 1; harmonic <= HarmonicCount; ++harmonic)
        {
            switch (inWaveform)
            {
            case Waveform::Triangle:
                harmonics.push_back(harmonic % 2 == 1 ? 1.0 / (harmonic * harmonic) : 0.0);
                break;
            case Waveform::Sawtooth:
                harmonics.push_back(1.0 / harmonic);
                break;
            case Waveform::Pulse:
                harmonics.push_back(std::fabs(std::sin(Pi * harmonic * duty)) / harmonic);
                break;
            case Waveform::Noise:
                harmonics.push_back(1.0);
                break;
            }
        }
        return harmonics;
    }

    WaveformChoice ClosestWaveform(const std::vector<double>& inHarmonics)
    {
        const Levels levels = LevelsOf(inHarmonics);
        const std::vector<Candidate>& candidates = Candidates();
        const Candidate* best = &candidates.front();
        double bestDifference = Difference(levels, best->m_Levels);
        for (const Candidate& candidate : candidates)
        {
            const double difference = Difference(levels, candidate.m_Levels);
            if (difference < bestDifference)
            {
                best = &candidate;
                bestDifference = difference;
            }
        }
        WaveformChoice choice;
        choice.m_Waveform = best->m_Waveform;
        choice.m_PulseWidth = best->m_PulseWidth;
        choice.m_SweepWidth = best->m_PulseWidth;
        return choice;
    }

    WaveformChoice MatchWaveform(const PlayedSample& inSample, const LoudnessEnvelope& inLoudness)
    {
        const double rate = inSample.GetSampleRate();
        const double perFrame = inSample.GetSamplesPerFrame();
        // The steady part: past the first frame's attack, as long as the sample sounds.
        const auto first = static_cast<std::size_t>(std::min(perFrame, rate * 0.01));
        const int soundingValues = inLoudness.m_Loops ? AnalysedValues : static_cast<int>(inLoudness.m_SoundingFrames * perFrame);
        const std::size_t end = first + static_cast<std::size_t>(std::clamp(soundingValues - static_cast<int>(first), 0, AnalysedValues));
        // Kept for the designs to come: at a high sample rate a signal runs to megabytes.
        thread_local std::vector<double> signal;
        inSample.Render(static_cast<int>(std::max(end, first + static_cast<std::size_t>(SweepWindows * perFrame))), signal);

        const int shortest = std::max(2, static_cast<int>(rate / HighestPitch));
        const int longest = std::max(shortest + 2, static_cast<int>(rate / LowestPitch));
        const Repetition repetition = FindRepetition(signal, first, end, shortest, longest);
        if (repetition.m_Lag == 0 || repetition.m_Correlation < PeriodicCorrelation)
        {
            WaveformChoice noise;
            noise.m_Waveform = Waveform::Noise;
            return noise;
        }

        // The timbre of the sample's beginning: a few frames, or four periods when they are longer.
        const double cyclesPerValue = 1.0 / repetition.m_Lag;
        const std::size_t opening = std::min(end, first + std::max<std::size_t>(OpeningValues, 4 * static_cast<std::size_t>(repetition.m_Lag)));
        AmplitudeProbe probe = HarmonicsProbe(cyclesPerValue);
        WaveformChoice choice = ClosestWaveform(Harmonics(probe, signal, first, opening));
        choice.m_Frequency = rate * cyclesPerValue;
        if (choice.m_Waveform != Waveform::Pulse)
            return choice;

        // The width that fits each frame: a sweep from the first frame's to the farthest one.
        const auto window = static_cast<std::size_t>(perFrame);
        if (window < static_cast<std::size_t>(2 * repetition.m_Lag))
            return choice;
        int startWidth = -1;
        for (int frame = 1; frame < SweepWindows; ++frame)
        {
            const auto from = static_cast<std::size_t>(frame * perFrame);
            if (!inLoudness.m_Loops && frame >= inLoudness.m_SoundingFrames)
                break;
            const int width = ClosestWaveform(Harmonics(probe, signal, from, from + window)).m_PulseWidth;
            if (startWidth < 0)
            {
                startWidth = width;
                continue;
            }
            if (std::abs(width - startWidth) > std::abs(choice.m_SweepWidth - startWidth))
            {
                choice.m_SweepWidth = width;
                choice.m_SweepFrames = frame - 1;
            }
        }
        if (startWidth < 0 || std::abs(choice.m_SweepWidth - startWidth) < MovingWidth || choice.m_SweepFrames == 0)
        {
            choice.m_SweepWidth = choice.m_PulseWidth;
            choice.m_SweepFrames = 0;
            return choice;
        }
        choice.m_PulseWidth = startWidth;
        return choice;
    }
}
