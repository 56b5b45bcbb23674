#pragma once

// How well two loudness envelopes of one channel agree, frame by frame: each in dB relative to
// its own peak with a floor at -40 dB.
#include <vector>

namespace Playback
{
    struct LoudnessAgreement
    {
        // Pearson correlation of the two dB envelopes over the frames where either is above the
        // floor; 0 when there are fewer than two such frames or one envelope is flat there.
        double m_Correlation = 0.0;
        // Share of the frames where both are above -30 dB or both below.
        double m_Sounding = 0.0;
        // Shares of the frames where each is above -30 dB.
        double m_SourceSounds = 0.0;
        double m_OursSounds = 0.0;
        std::size_t m_Frames = 0;
    };

    std::vector<double> DecibelsOfPeak(const std::vector<double>& inLevels);

    // Over the frames both envelopes have.
    LoudnessAgreement CompareLoudness(const std::vector<double>& inSource, const std::vector<double>& inOurs);
}
