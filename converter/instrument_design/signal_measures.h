#pragma once

// Plain measures of a stretch of a sampled signal: zero crossings, the flatness of its spectrum,
// the amplitudes at given frequencies and the period that repeats best.
#include <cstddef>
#include <memory>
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

    // The cosine and sine of one frequency (cycles per value) at indices 0, 1, 2, ..., side by
    // side as the measure reads them.
    struct Rotation
    {
        double m_Cos;
        double m_Sin;
    };
    using RotationTable = std::vector<Rotation>;

    // AmplitudesAt for one set of frequencies over many stretches: the cosines, sines and
    // windows are worked out once for all of them (the rotations once for all probes of a
    // run, as far as room allows), each value as AmplitudesAt's own expression gives it, so the
    // amplitudes are the same to the bit.
    class AmplitudeProbe
    {
    public:
        explicit AmplitudeProbe(std::vector<double> inFrequencies);

        std::vector<double> Measure(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd);

    private:
        // Makes the rotations of every frequency reach inSize values and the window fit inSize.
        void Prepare(std::size_t inSize);

        std::vector<double> m_Frequencies;
        // Per frequency, as far as the longest stretch so far.
        std::vector<std::shared_ptr<const RotationTable>> m_Rotations;
        std::vector<double> m_Window;  // the Hann window of the last stretch's size
        std::vector<double> m_Windowed;  // the last stretch, windowed
    };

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
