/*
 * Puts two loudness envelopes on a decibel scale relative to their own peaks and measures how far
 * they sound and move together. CompareLoudness cuts both to the shorter length before
 * DecibelsOfPeak looks for the peaks, so a peak beyond the shared frames has no influence. One
 * pass then counts the sounding frames and collects the pairs from which the correlation is
 * computed.
 */
#include "playback/loudness_agreement.h"

#include <algorithm>
#include <cmath>

namespace Playback
{
    namespace
    {
        constexpr double Floor = -40.0;
        constexpr double Sounding = -30.0;
    }

    std::vector<double> DecibelsOfPeak(const std::vector<double>& inLevels)
    {
        const double peak = inLevels.empty() ? 0.0 : *std::max_element(inLevels.begin(), inLevels.end());
        std::vector<double> decibels;
        // Half the peak gives 20 * log10(0.5), about -6 dB. A level of zero, or an envelope that
        // is zero throughout, goes straight to the floor, which avoids a division by zero and the
        // logarithm of zero.
        for (const double level : inLevels)
            decibels.push_back(level > 0.0 && peak > 0.0 ? std::max(Floor, 20.0 * std::log10(level / peak)) : Floor);
        return decibels;
    }

    LoudnessAgreement CompareLoudness(const std::vector<double>& inSource, const std::vector<double>& inOurs)
    {
        LoudnessAgreement agreement;
        agreement.m_Frames = std::min(inSource.size(), inOurs.size());
        if (agreement.m_Frames == 0)
            return agreement;
        const std::vector<double> source = DecibelsOfPeak(std::vector<double>(inSource.begin(), inSource.begin() + static_cast<std::ptrdiff_t>(agreement.m_Frames)));
        const std::vector<double> ours = DecibelsOfPeak(std::vector<double>(inOurs.begin(), inOurs.begin() + static_cast<std::ptrdiff_t>(agreement.m_Frames)));

        std::size_t agreeing = 0;
        std::size_t sourceSounds = 0;
        std::size_t oursSounds = 0;
        std::vector<double> a;
        std::vector<double> b;
        for (std::size_t frame = 0; frame < agreement.m_Frames; ++frame)
        {
            const bool sourceAbove = source[frame] > Sounding;
            const bool oursAbove = ours[frame] > Sounding;
            agreeing += sourceAbove == oursAbove ? 1 : 0;
            sourceSounds += sourceAbove ? 1 : 0;
            oursSounds += oursAbove ? 1 : 0;
            // Frames with both envelopes at the floor stay out of the correlation, so shared
            // silence does not shape it, but they have already counted as agreeing in the shares.
            if (source[frame] > Floor || ours[frame] > Floor)
            {
                a.push_back(source[frame]);
                b.push_back(ours[frame]);
            }
        }
        const double frames = static_cast<double>(agreement.m_Frames);
        agreement.m_Sounding = agreeing / frames;
        agreement.m_SourceSounds = sourceSounds / frames;
        agreement.m_OursSounds = oursSounds / frames;
        if (a.size() < 2)
            return agreement;

        const double count = static_cast<double>(a.size());
        double meanA = 0.0;
        double meanB = 0.0;
        for (std::size_t index = 0; index < a.size(); ++index)
        {
            meanA += a[index] / count;
            meanB += b[index] / count;
        }
        double ab = 0.0;
        double aa = 0.0;
        double bb = 0.0;
        for (std::size_t index = 0; index < a.size(); ++index)
        {
            ab += (a[index] - meanA) * (b[index] - meanB);
            aa += (a[index] - meanA) * (a[index] - meanA);
            bb += (b[index] - meanB) * (b[index] - meanB);
        }
        // The sums need no division by the count, as it would cancel out of the quotient.
        agreement.m_Correlation = aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
        return agreement;
    }
}
