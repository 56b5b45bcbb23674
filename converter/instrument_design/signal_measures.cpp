#include "converter/instrument_design/signal_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace Converter::InstrumentDesign
{
    namespace
    {
        constexpr double Pi = 3.14159265358979323846;
        constexpr std::size_t WindowSize = 256;
        constexpr std::size_t MostWindows = 8;
        constexpr double NearBest = 0.9;
        constexpr int LagsPerPass = 4;  // the pass over a stretch below sums four lanes
        constexpr std::size_t ComponentsPerPass = 4;

        double Hann(std::size_t inIndex, std::size_t inSize)
        {
            return 0.5 - 0.5 * std::cos(2.0 * Pi * static_cast<double>(inIndex) / static_cast<double>(inSize));
        }

        // No normalised autocorrelation exceeds 1; this leaves room for the rounding of its sums.
        constexpr double HighestCorrelation = 1.0 + 1e-6;

        // Settles the lag search before every lag is worked out, when the answer can no longer
        // change: the first peak that comes within NearBest of the best correlation wins, and
        // the best is at least the highest one so far and at most HighestCorrelation. A peak
        // below NearBest of the highest so far can never win; the first peak that is not out
        // wins once it reaches NearBest of HighestCorrelation.
        struct RepetitionSearch
        {
            std::size_t m_Candidate = 1;  // the first lag index that may still be the answer
            double m_Highest = 0.0;       // the highest correlation so far (of the lags seen)
            std::size_t m_Seen = 0;

            bool Settles(const std::vector<double>& inCorrelations)
            {
                for (; m_Seen < inCorrelations.size(); ++m_Seen)
                    m_Highest = m_Seen == 0 ? inCorrelations[0] : std::max(m_Highest, inCorrelations[m_Seen]);
                for (; m_Candidate + 1 < inCorrelations.size(); ++m_Candidate)
                {
                    const double correlation = inCorrelations[m_Candidate];
                    const bool peak = correlation >= inCorrelations[m_Candidate - 1] && correlation >= inCorrelations[m_Candidate + 1];
                    if (!peak || correlation < NearBest * m_Highest)
                        continue;
                    return correlation >= NearBest * HighestCorrelation;
                }
                return false;
            }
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

    namespace
    {
        // The rotation tables of the frequencies measured so far, for the probes to come: the
        // samples of a song, and a fuzzer's many runs over variants of one song, measure the
        // same frequencies again. Tables only grow, so a probe keeps the one it was given; when
        // the kept values pass a bound, the tables start anew. The lock lets designs on several
        // threads share them.
        class RotationTables
        {
        public:
            std::shared_ptr<const RotationTable> Get(double inFrequency, std::size_t inSize)
            {
                std::uint64_t key = 0;
                std::memcpy(&key, &inFrequency, sizeof(key));
                const std::lock_guard<std::mutex> hold(m_Lock);
                std::shared_ptr<const RotationTable>& kept = m_Tables[key];
                if (kept && kept->size() >= inSize)
                    return kept;
                auto table = std::make_shared<RotationTable>(kept ? *kept : RotationTable{});
                const std::size_t known = table->size();
                table->resize(inSize);
                for (std::size_t index = known; index < inSize; ++index)
                {
                    const double angle = 2.0 * Pi * inFrequency * static_cast<double>(index);
                    (*table)[index] = { std::cos(angle), std::sin(angle) };
                }
                m_Values += inSize - known;
                if (m_Values > MostValues)
                {
                    m_Tables.clear();
                    m_Values = inSize;
                }
                m_Tables[key] = table;
                return table;
            }

        private:
            static constexpr std::size_t MostValues = 1 << 20;  // rotations of 16 bytes

            std::mutex m_Lock;
            std::unordered_map<std::uint64_t, std::shared_ptr<const RotationTable>> m_Tables;
            std::size_t m_Values = 0;
        };

        RotationTables& SharedRotations()
        {
            static RotationTables tables;
            return tables;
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
        return AmplitudeProbe(inFrequencies).Measure(inSignal, inFirst, inEnd);
    }

    AmplitudeProbe::AmplitudeProbe(std::vector<double> inFrequencies)
        : m_Frequencies(std::move(inFrequencies))
        , m_Rotations(m_Frequencies.size())
    {
    }

    void AmplitudeProbe::Prepare(std::size_t inSize)
    {
        if (m_Window.size() != inSize)
        {
            m_Window.resize(inSize);
            for (std::size_t index = 0; index < inSize; ++index)
                m_Window[index] = Hann(index, inSize);
        }
        for (std::size_t component = 0; component < m_Frequencies.size(); ++component)
        {
            std::shared_ptr<const RotationTable>& rotations = m_Rotations[component];
            if (!rotations || rotations->size() < inSize)
                rotations = SharedRotations().Get(m_Frequencies[component], inSize);
        }
    }

    std::vector<double> AmplitudeProbe::Measure(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd)
    {
        inEnd = std::min(inEnd, inSignal.size());
        if (inEnd <= inFirst)
            return std::vector<double>(m_Frequencies.size(), 0.0);
        const std::size_t size = inEnd - inFirst;
        Prepare(size);
        m_Windowed.resize(size);
        for (std::size_t index = 0; index < size; ++index)
            m_Windowed[index] = inSignal[inFirst + index] * m_Window[index];
        // Four components share a pass over the stretch (the last pass repeats its last
        // component where fewer are left); each sum still adds its terms in index order.
        const std::size_t components = m_Frequencies.size();
        std::vector<double> amplitudes(components);
        for (std::size_t component = 0; component < components; component += ComponentsPerPass)
        {
            const Rotation* lanes[ComponentsPerPass];
            for (std::size_t lane = 0; lane < ComponentsPerPass; ++lane)
                lanes[lane] = m_Rotations[std::min(component + lane, components - 1)]->data();
            const Rotation* const rotations0 = lanes[0];
            const Rotation* const rotations1 = lanes[1];
            const Rotation* const rotations2 = lanes[2];
            const Rotation* const rotations3 = lanes[3];
            // Each sum takes cosine and sine as a pair, the sine's terms added: the sum of the
            // sine's terms subtracted is that one negated, to the bit, and only its square counts.
            Rotation sums0 = { 0.0, 0.0 }, sums1 = { 0.0, 0.0 }, sums2 = { 0.0, 0.0 }, sums3 = { 0.0, 0.0 };
            const double* const values = m_Windowed.data();
            for (std::size_t index = 0; index < size; ++index)
            {
                const double value = values[index];
                const Rotation r0 = rotations0[index];
                const Rotation r1 = rotations1[index];
                const Rotation r2 = rotations2[index];
                const Rotation r3 = rotations3[index];
                sums0.m_Cos += value * r0.m_Cos;
                sums0.m_Sin += value * r0.m_Sin;
                sums1.m_Cos += value * r1.m_Cos;
                sums1.m_Sin += value * r1.m_Sin;
                sums2.m_Cos += value * r2.m_Cos;
                sums2.m_Sin += value * r2.m_Sin;
                sums3.m_Cos += value * r3.m_Cos;
                sums3.m_Sin += value * r3.m_Sin;
            }
            const Rotation sums[ComponentsPerPass] = { sums0, sums1, sums2, sums3 };
            for (std::size_t lane = 0; lane < ComponentsPerPass && component + lane < components; ++lane)
                amplitudes[component + lane] = 4.0 * std::sqrt(sums[lane].m_Cos * sums[lane].m_Cos + sums[lane].m_Sin * sums[lane].m_Sin) / static_cast<double>(size);
        }
        return amplitudes;
    }

    Repetition FindRepetition(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd, int inShortest, int inLongest)
    {
        inEnd = std::min(inEnd, inSignal.size());
        // The energy of the stretch's first part, summed from its start, is the same running sum
        // for every lag: squares[n] holds it over the first n values.
        std::vector<double> squares(inEnd > inFirst ? inEnd - inFirst + 1 : 1);
        squares[0] = 0.0;
        for (std::size_t index = inFirst; index < inEnd; ++index)
            squares[index - inFirst + 1] = squares[index - inFirst] + inSignal[index] * inSignal[index];
        // The lags that fit the stretch twice.
        int lastLag = inShortest - 1;
        while (lastLag < inLongest && inFirst + static_cast<std::size_t>(lastLag + 1) * 2 <= inEnd)
            ++lastLag;
        if (lastLag < inShortest)
            return {};
        std::vector<double> correlations;
        correlations.reserve(static_cast<std::size_t>(lastLag - inShortest + 1));
        RepetitionSearch search;
        const double* const signal = inSignal.data();
        // A few neighbouring lags share one pass over the stretch: each lag's sums still add
        // the same terms in the same order, so every correlation is the one a pass of its own
        // would give. The values the lags are multiplied with slide along, one new value read
        // per step.
        for (int lag = inShortest; lag <= lastLag; lag += LagsPerPass)
        {
            const int lags = std::min(LagsPerPass, lastLag - lag + 1);
            // Up to the end of the pass's longest lag every lane takes a term (lanes past the
            // last lag are summed but not used). The sums are plain locals so that they stay in
            // registers.
            const std::size_t widest = static_cast<std::size_t>(lag + LagsPerPass - 1);
            const std::size_t shared_end = inEnd >= inFirst + widest ? inEnd - widest : inFirst;
            double product0 = 0.0, product1 = 0.0, product2 = 0.0, product3 = 0.0;
            double second0 = 0.0, second1 = 0.0, second2 = 0.0, second3 = 0.0;
            if (inFirst < shared_end)
            {
                const double* const shifted = signal + lag;
                double b0 = shifted[inFirst];
                double b1 = shifted[inFirst + 1];
                double b2 = shifted[inFirst + 2];
                for (std::size_t index = inFirst; index < shared_end; ++index)
                {
                    const double b3 = shifted[index + 3];
                    const double a = signal[index];
                    product0 += a * b0;
                    second0 += b0 * b0;
                    product1 += a * b1;
                    second1 += b1 * b1;
                    product2 += a * b2;
                    second2 += b2 * b2;
                    product3 += a * b3;
                    second3 += b3 * b3;
                    b0 = b1;
                    b1 = b2;
                    b2 = b3;
                }
            }
            double product[LagsPerPass] = { product0, product1, product2, product3 };
            double second[LagsPerPass] = { second0, second1, second2, second3 };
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
            if (search.Settles(correlations))
                return { inShortest + static_cast<int>(search.m_Candidate), correlations[search.m_Candidate] };
        }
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
