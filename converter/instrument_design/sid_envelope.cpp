#include "converter/instrument_design/sid_envelope.h"

#include <cmath>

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
    }

    std::vector<double> SidEnvelopeLevels(const Adsr& inAdsr, int inFrameCount)
    {
        constexpr int Points = 4;
        const int sustain = inAdsr.m_Sustain * 17;
        std::vector<double> levels;
        levels.reserve(static_cast<std::size_t>(inFrameCount));
        int level = 0;
        bool attacking = true;
        double nextStep = RatePeriods[inAdsr.m_Attack];
        double squares = 0.0;
        for (int point = 1; point <= inFrameCount * Points; ++point)
        {
            const double time = point * CyclesPerFrame / Points;
            while (nextStep <= time)
            {
                if (attacking)
                {
                    attacking = ++level < 255;
                    nextStep += attacking ? RatePeriods[inAdsr.m_Attack] : RatePeriods[inAdsr.m_Decay] * ExponentialDivider(level);
                    continue;
                }
                if (level <= sustain)
                {
                    nextStep = time + 1.0;  // held at the sustain level
                    break;
                }
                --level;
                nextStep += static_cast<double>(RatePeriods[inAdsr.m_Decay]) * ExponentialDivider(level);
            }
            squares += (level / 255.0) * (level / 255.0);
            if (point % Points == 0)
            {
                levels.push_back(std::sqrt(squares / Points));
                squares = 0.0;
            }
        }
        return levels;
    }
}
