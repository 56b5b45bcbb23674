#include "converter/instrument_design/sid_envelope.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Converter::InstrumentDesign
{
    namespace
    {
        constexpr double CyclesPerFrame = 19656.0;
        // Cycles per envelope step of each rate nibble (attack; decay and release take the same
        // periods, slowed by the exponential divider below).
        constexpr int RatePeriods[16] = { 9, 32, 63, 95, 149, 220, 267, 313, 392, 977, 1954, 3126, 3907, 11720, 19532, 31251 };

        // The decay steps slow down as the level falls, approximating an exponential curve.
        int ExponentialDivider(int inLevel)
        {
            if (inLevel > 93)
                return 1;
            if (inLevel > 54)
                return 2;
            if (inLevel > 26)
                return 4;
            if (inLevel > 14)
                return 8;
            if (inLevel > 6)
                return 16;
            return 30;
        }

        constexpr int PointsPerFrame = 4;

        // The envelope level (0 to 255) at each of inPointCount points, four to a frame, and the
        // first point at which the attack is over.
        struct PointLevels
        {
            std::vector<int> m_Levels;
            std::size_t m_Decaying = 0;
        };

        PointLevels StepEnvelope(int inAttack, int inDecay, int inSustain, int inPointCount)
        {
            const int sustain = inSustain * 17;
            PointLevels result;
            result.m_Levels.reserve(static_cast<std::size_t>(inPointCount));
            result.m_Decaying = static_cast<std::size_t>(inPointCount);
            int level = 0;
            bool attacking = true;
            double nextStep = RatePeriods[inAttack];
            for (int point = 1; point <= inPointCount; ++point)
            {
                const double time = point * CyclesPerFrame / PointsPerFrame;
                while (nextStep <= time)
                {
                    if (attacking)
                    {
                        attacking = ++level < 255;
                        nextStep += attacking ? RatePeriods[inAttack] : RatePeriods[inDecay] * ExponentialDivider(level);
                        continue;
                    }
                    if (level <= sustain)
                    {
                        nextStep = time + 1.0;  // held at the sustain level
                        break;
                    }
                    --level;
                    nextStep += static_cast<double>(RatePeriods[inDecay]) * ExponentialDivider(level);
                }
                if (!attacking && result.m_Decaying == static_cast<std::size_t>(inPointCount))
                    result.m_Decaying = static_cast<std::size_t>(point - 1);
                result.m_Levels.push_back(level);
            }
            return result;
        }

        // A frame's level: the RMS of the levels at its points.
        double FrameLevel(const int* inPointLevels)
        {
            double squares = 0.0;
            for (int point = 0; point < PointsPerFrame; ++point)
                squares += (inPointLevels[point] / 255.0) * (inPointLevels[point] / 255.0);
            return std::sqrt(squares / PointsPerFrame);
        }

        std::vector<double> FrameLevels(const std::vector<int>& inPointLevels)
        {
            std::vector<double> levels;
            levels.reserve(inPointLevels.size() / PointsPerFrame);
            for (std::size_t point = 0; point + PointsPerFrame <= inPointLevels.size(); point += PointsPerFrame)
                levels.push_back(FrameLevel(&inPointLevels[point]));
            return levels;
        }
    }

    std::vector<double> SidEnvelopeLevels(const Adsr& inAdsr, int inFrameCount)
    {
        return FrameLevels(StepEnvelope(inAdsr.m_Attack, inAdsr.m_Decay, inAdsr.m_Sustain, inFrameCount * PointsPerFrame).m_Levels);
    }

    std::array<std::vector<double>, 16> SidEnvelopeLevelsPerSustain(int inAttack, int inDecay, int inFrameCount)
    {
        // Until a held note's decay comes down to its sustain level it steps as one with sustain
        // 0, which decays on at the same times: after the attack, its level is the higher of
        // the two.
        const PointLevels unheld = StepEnvelope(inAttack, inDecay, 0, inFrameCount * PointsPerFrame);
        const std::vector<double> unheldFrames = FrameLevels(unheld.m_Levels);
        std::array<std::vector<double>, 16> levels;
        for (int sustain = 0; sustain < 16; ++sustain)
        {
            // After the attack the level only falls: the frames before the first point below
            // the held level stay as they are, the frame of that point is worked out again, and
            // all later frames hold the level at every point.
            const int held = sustain * 17;
            std::vector<double>& frames = levels[static_cast<std::size_t>(sustain)];
            frames = unheldFrames;
            std::size_t below = unheld.m_Decaying;
            while (below < unheld.m_Levels.size() && unheld.m_Levels[below] >= held)
                ++below;
            const std::size_t frame = below / PointsPerFrame;
            if (frame >= frames.size())
                continue;
            int points[PointsPerFrame];
            for (std::size_t point = 0; point < PointsPerFrame; ++point)
            {
                const std::size_t index = frame * PointsPerFrame + point;
                points[point] = index >= below ? held : unheld.m_Levels[index];
            }
            frames[frame] = FrameLevel(points);
            std::fill(std::begin(points), std::end(points), held);
            std::fill(frames.begin() + static_cast<std::ptrdiff_t>(frame) + 1, frames.end(), FrameLevel(points));
        }
        return levels;
    }
}
