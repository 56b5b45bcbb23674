#include "converter/instrument_design/signal_measures.h"

#include <algorithm>
#include <cmath>

namespace Converter::InstrumentDesign
{
    namespace
    {
        constexpr double Pi = 3.14159265358979323846;
        constexpr std::size_t WindowSize = 256;
        constexpr std::size_t MostWindows = 8;
        constexpr double NearBest = 0.9;
        constexpr int LagsPerPass = 4;

        double Hann(std::size_t inIndex, std::size_t inSize)
        {
            return 0.5 - 0.5 * std::cos(2.0 * Pi * static_cast<double>(inIndex) / static_cast<double>(inSize));
        }

        struct Rotation
        {
            double m_Cos;
            double m_Sin;
        };

        // The cosine and sine of the spectrum's angle 2 pi m / 256 for every product m of a bin
        // and an index of a window, worked out once per run: each window would otherwise take
        // 32,000 of them. Each is the value the angle's own expression gives.
        const std::vector<Rotation>& SpectrumRotations()
        {
            static const std::vector<Rotation> rotations = [] {
                std::vector<Rotation> table((WindowSize / 2 - 1) * (WindowSize - 1) + 1);
                for (std::size_t product = 0; product < table.size(); ++product)
                {
                    const double angle = 2.0 * Pi * static_cast<double>(product) / WindowSize;
                    table[product] = { std::cos(angle), std::sin(angle) };
                }
                return table;
            }();
            return rotations;
        }
    }

    double CrossingFrequency(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd, double inSampleRate)
    {
        inEnd = std::min(inEnd, inSignal.size());
        if (inEnd <= inFirst + 1)
            return 0.0;
        int crossings = 0;
        bool positive = inSignal[inFirst] >= 0.0;
        for (std::size_t index = inFirst + 1; index < inEnd; ++index)
        {
            const bool now = inSignal[index] >= 0.0;
            crossings += now != positive ? 1 : 0;
            positive = now;
        }
        return crossings / 2.0 * inSampleRate / static_cast<double>(inEnd - inFirst);
    }

    double SpectralFlatness(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd)
    {
        inEnd = std::min(inEnd, inSignal.size());
        if (inFirst + WindowSize > inEnd)
            return 0.0;

        const std::vector<Rotation>& rotations = SpectrumRotations();
        std::vector<double> power(WindowSize / 2, 0.0);
        std::size_t windows = 0;
        std::vector<double> window(WindowSize);
        for (std::size_t start = inFirst; start + WindowSize <= inEnd && windows < MostWindows; start += WindowSize, ++windows)
        {
            for (std::size_t index = 0; index < WindowSize; ++index)
                window[index] = inSignal[start + index] * Hann(index, WindowSize);
            for (std::size_t bin = 1; bin < WindowSize / 2; ++bin)
            {
                double real = 0.0;
                double imaginary = 0.0;
                for (std::size_t index = 0; index < WindowSize; ++index)
                {
                    const Rotation& rotation = rotations[bin * index];
                    real += window[index] * rotation.m_Cos;
                    imaginary -= window[index] * rotation.m_Sin;
                }
                power[bin] += real * real + imaginary * imaginary;
            }
        }
        double logSum = 0.0;
        double sum = 0.0;
        for (std::size_t bin = 1; bin < WindowSize / 2; ++bin)
        {
            const double value = power[bin] / static_cast<double>(windows) + 1e-12;
            logSum += std::log(value);
            sum += value;
        }
        const double bins = static_cast<double>(WindowSize / 2 - 1);
        return std::exp(logSum / bins) / (sum / bins);
    }

    std::vector<double> AmplitudesAt(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd, const std::vector<double>& inFrequencies)
    {
        inEnd = std::min(inEnd, inSignal.size());
        if (inEnd <= inFirst)
            return std::vector<double>(inFrequencies.size(), 0.0);
        const std::size_t size = inEnd - inFirst;
        std::vector<double> windowed(size);
        for (std::size_t index = 0; index < size; ++index)
            windowed[index] = inSignal[inFirst + index] * Hann(index, size);
        std::vector<double> amplitudes;
        for (const double frequency : inFrequencies)
        {
            double real = 0.0;
            double imaginary = 0.0;
            for (std::size_t index = 0; index < size; ++index)
            {
                const double angle = 2.0 * Pi * frequency * static_cast<double>(index);
                real += windowed[index] * std::cos(angle);
                imaginary -= windowed[index] * std::sin(angle);
            }
            amplitudes.push_back(4.0 * std::sqrt(real * real + imaginary * imaginary) / static_cast<double>(size));
        }
        return amplitudes;
    }

    Repetition FindRepetition(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd, int inShortest, int inLongest)
    {
        inEnd = std::min(inEnd, inSignal.size());
        // The energy of the stretch's first part, summed from its start, is the same running sum
        // for every lag: squares[n] holds it over the first n values.
        std::vector<double> squares(1, 0.0);
        for (std::size_t index = inFirst; index < inEnd; ++index)
            squares.push_back(squares.back() + inSignal[index] * inSignal[index]);
        // The lags that fit the stretch twice.
        int lastLag = inShortest - 1;
        while (lastLag < inLongest && inFirst + static_cast<std::size_t>(lastLag + 1) * 2 <= inEnd)
            ++lastLag;
        std::vector<double> correlations;
        const double* const signal = inSignal.data();
        // A few neighbouring lags share one pass over the stretch: each lag's sums still add
        // the same terms in the same order, so every correlation is the one a pass of its own
        // would give.
        for (int lag = inShortest; lag <= lastLag; lag += LagsPerPass)
        {
            const int lags = std::min(LagsPerPass, lastLag - lag + 1);
            double product[LagsPerPass] = {};
            double second[LagsPerPass] = {};
            // Up to the end of the pass's longest lag every lane takes a term (lanes past the
            // last lag are summed but not used).
            const std::size_t widest = static_cast<std::size_t>(lag + LagsPerPass - 1);
            const std::size_t shared_end = inEnd >= inFirst + widest ? inEnd - widest : inFirst;
            for (std::size_t index = inFirst; index < shared_end; ++index)
            {
                const double a = signal[index];
                const double* const b = signal + index + lag;
                for (int lane = 0; lane < LagsPerPass; ++lane)
                {
                    product[lane] += a * b[lane];
                    second[lane] += b[lane] * b[lane];
                }
            }
            for (int lane = 0; lane < lags; ++lane)
            {
                const std::size_t lane_lag = static_cast<std::size_t>(lag + lane);
                for (std::size_t index = shared_end; index + lane_lag < inEnd; ++index)
                {
                    const double a = signal[index];
                    const double b = signal[index + lane_lag];
                    product[lane] += a * b;
                    second[lane] += b * b;
                }
                const double first = squares[inEnd - lane_lag - inFirst];
                correlations.push_back(first > 0.0 && second[lane] > 0.0 ? product[lane] / std::sqrt(first * second[lane]) : 0.0);
            }
        }
        if (correlations.empty())
            return {};
        const double best = *std::max_element(correlations.begin(), correlations.end());
        for (std::size_t index = 0; index < correlations.size(); ++index)
        {
            const bool peak = index > 0 && index + 1 < correlations.size() && correlations[index] >= correlations[index - 1] &&
                              correlations[index] >= correlations[index + 1];
            if (peak && correlations[index] >= NearBest * best)
                return { inShortest + static_cast<int>(index), correlations[index] };
        }
        return {};
    }
}
