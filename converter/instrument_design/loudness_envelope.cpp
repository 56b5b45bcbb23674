#include "converter/instrument_design/loudness_envelope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numeric>
#include <utility>

namespace Converter::InstrumentDesign
{
    namespace
    {
        constexpr int LoopedFrames = 100;     // two seconds show a looped sample's sustain
        constexpr int LongestFit = 150;
        constexpr int FramesAfterEnd = 10;
        constexpr double SoundingDecibels = -30.0;

        // The loudness in dB of every attack/decay/sustain candidate (release 0), over the
        // longest fit or more. A curve depends on the candidate alone and each frame only on
        // the frames before it, so a shorter fit takes a prefix. Curves are worked out at their
        // first use and kept for the rest of the run; the lock lets fits on several threads
        // share them.
        class CandidateCurves
        {
        public:
            const std::vector<double>& Decibels(const Adsr& inAdsr, int inFrameCount)
            {
                const std::size_t first = static_cast<std::size_t>((inAdsr.m_Attack * 16 + inAdsr.m_Decay) * 16);
                if (m_Curves[first + static_cast<std::size_t>(inAdsr.m_Sustain)].size() < static_cast<std::size_t>(inFrameCount))
                {
                    std::array<std::vector<double>, 16> levels = SidEnvelopeLevelsPerSustain(inAdsr.m_Attack, inAdsr.m_Decay, std::max(inFrameCount, LongestFit));
                    for (std::size_t sustain = 0; sustain < levels.size(); ++sustain)
                        m_Curves[first + sustain] = InDecibels(std::move(levels[sustain]));
                }
                return m_Curves[first + static_cast<std::size_t>(inAdsr.m_Sustain)];
            }

            std::mutex m_Lock;

        private:
            // Envelope levels come in runs of one value (a held or slowly moving level).
            static std::vector<double> InDecibels(std::vector<double> inLevels)
            {
                double level = -1.0;
                double decibels = 0.0;
                for (double& value : inLevels)
                {
                    if (value != level)
                    {
                        level = value;
                        decibels = InstrumentDesign::Decibels(level, 1.0);
                    }
                    value = decibels;
                }
                return inLevels;
            }

            std::array<std::vector<double>, 16 * 16 * 16> m_Curves;
        };

        CandidateCurves& SharedCurves()
        {
            static CandidateCurves curves;
            return curves;
        }

        // The squared difference of the two curves over inDecibels' frames; stops early, with
        // a result of at least inBound, once the sum has reached inBound (a negative bound
        // never stops it). The terms are not negative, so the sum never falls again.
        double SquaredError(const std::vector<double>& inCurve, const std::vector<double>& inDecibels, double inBound)
        {
            double error = 0.0;
            for (std::size_t frame = 0; frame < inDecibels.size(); ++frame)
            {
                const double difference = inCurve[frame] - inDecibels[frame];
                error += difference * difference;
                if (inBound >= 0.0 && error >= inBound)
                    break;
            }
            return error;
        }
    }

    double Decibels(double inLevel, double inPeak)
    {
        if (inLevel <= 0.0 || inPeak <= 0.0)
            return FloorDecibels;
        return std::max(FloorDecibels, 20.0 * std::log10(inLevel / inPeak));
    }

    LoudnessEnvelope MeasureLoudness(const PlayedSample& inSample)
    {
        LoudnessEnvelope envelope;
        envelope.m_Loops = inSample.Loops();
        envelope.m_FramesToEnd = inSample.GetFramesToEnd();
        const int frames = envelope.m_Loops ? LoopedFrames : std::clamp(envelope.m_FramesToEnd + FramesAfterEnd, FramesAfterEnd, LongestFit);
        const std::vector<double> loudness = inSample.FrameLoudness(frames);
        // The peak of three frames on average: a frame cuts a tone's periods at random places,
        // which moves its RMS a little from frame to frame.
        double peak = 0.0;
        for (std::size_t frame = 0; frame < loudness.size(); ++frame)
        {
            const std::size_t first = frame == 0 ? 0 : frame - 1;
            const std::size_t end = std::min(loudness.size(), frame + 2);
            peak = std::max(peak, std::accumulate(loudness.begin() + first, loudness.begin() + end, 0.0) / static_cast<double>(end - first));
        }
        for (const double level : loudness)
            envelope.m_Decibels.push_back(Decibels(level, peak));
        for (int frame = frames; frame > 0; --frame)
        {
            if (envelope.m_Decibels[static_cast<std::size_t>(frame - 1)] >= SoundingDecibels)
            {
                envelope.m_SoundingFrames = frame;
                break;
            }
        }
        return envelope;
    }

    Adsr FitEnvelope(const LoudnessEnvelope& inLoudness, int inSlowestAttack, int inNoteFrames, double inGain)
    {
        const bool cutByNotes = inNoteFrames > 0 && inNoteFrames < inLoudness.m_SoundingFrames;
        const int measured = static_cast<int>(inLoudness.m_Decibels.size());
        const int frames = cutByNotes ? inNoteFrames : measured;
        std::vector<double> decibels;
        for (int frame = 0; frame < frames; ++frame)
            decibels.push_back(std::max(FloorDecibels, inLoudness.m_Decibels[static_cast<std::size_t>(frame)] + inGain));
        const int highestSustain = inLoudness.m_Loops || cutByNotes ? 15 : 0;
        CandidateCurves& curves = SharedCurves();
        const std::lock_guard<std::mutex> hold(curves.m_Lock);
        Adsr best;
        double bestError = -1.0;
        for (int attack = 0; attack <= inSlowestAttack; ++attack)
        {
            for (int decay = 0; decay < 16; ++decay)
            {
                for (int sustain = 0; sustain <= highestSustain; ++sustain)
                {
                    const Adsr candidate{ attack, decay, sustain, 0 };
                    const double error = SquaredError(curves.Decibels(candidate, frames), decibels, bestError);
                    if (bestError < 0.0 || error < bestError)
                    {
                        best = candidate;
                        bestError = error;
                    }
                }
            }
        }
        return best;
    }
}
