#pragma once

// Plain measures of a stretch of a sampled signal: zero crossings, the flatness of its spectrum,
// the amplitudes at given frequencies and the period that repeats best.
#include <cstddef>
#include <vector>

namespace Converter::InstrumentDesign
{
    // Sign changes per second divided by two: the frequency of a pure tone, about a quarter of
    // the sample rate for white noise.
    double CrossingFrequency(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd, double inSampleRate);

    // Geometric over arithmetic mean of the power spectrum (Hann windows of 256 values, averaged):
    // near 1 for white noise, near 0 for a tone.
    double SpectralFlatness(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd);

    // Amplitude of the component at each of inFrequencies cycles per value (0 to 0.5),
    // Hann-windowed.
    std::vector<double> AmplitudesAt(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd, const std::vector<double>& inFrequencies);

    // The lag (in values) between inShortest and inLongest at which the signal repeats best, and
    // how well (normalised autocorrelation, 1 for a perfect repeat). The shortest lag that comes
    // close to the best one wins, so that two periods are not taken for one.
    struct Repetition
    {
        int m_Lag = 0;
        double m_Correlation = 0.0;
    };
    Repetition FindRepetition(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd, int inShortest, int inLongest);
}
