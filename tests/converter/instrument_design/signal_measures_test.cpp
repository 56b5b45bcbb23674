#include <gtest/gtest.h>

#include "converter/instrument_design/signal_measures.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

// Expectation: the spectral flatness as its definition reads, written out plainly here: the
// geometric over the arithmetic mean of the power in bins 1 to 127 of Hann-windowed 256-value
// DFTs, averaged over at most 8 windows. The measure must give the same doubles, bit for bit,
// as the instrument designs depend on them.
namespace
{
    using Converter::InstrumentDesign::SpectralFlatness;

    constexpr double Pi = 3.14159265358979323846;

    double FlatnessByDefinition(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd)
    {
        const std::size_t size = 256;
        std::vector<double> power(size / 2, 0.0);
        std::size_t windows = 0;
        for (std::size_t start = inFirst; start + size <= inEnd && windows < 8; start += size, ++windows)
        {
            for (std::size_t bin = 1; bin < size / 2; ++bin)
            {
                double real = 0.0;
                double imaginary = 0.0;
                for (std::size_t index = 0; index < size; ++index)
                {
                    const double hann = 0.5 - 0.5 * std::cos(2.0 * Pi * static_cast<double>(index) / static_cast<double>(size));
                    const double value = inSignal[start + index] * hann;
                    const double angle = 2.0 * Pi * static_cast<double>(bin * index) / size;
                    real += value * std::cos(angle);
                    imaginary -= value * std::sin(angle);
                }
                power[bin] += real * real + imaginary * imaginary;
            }
        }
        if (windows == 0)
            return 0.0;
        double logSum = 0.0;
        double sum = 0.0;
        for (std::size_t bin = 1; bin < size / 2; ++bin)
        {
            const double value = power[bin] / static_cast<double>(windows) + 1e-12;
            logSum += std::log(value);
            sum += value;
        }
        const double bins = static_cast<double>(size / 2 - 1);
        return std::exp(logSum / bins) / (sum / bins);
    }

    TEST(SpectralFlatness, GivesTheDefinitionsValuesBitForBit)
    {
        std::mt19937 random(14);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        std::vector<double> white(3000);
        for (double& value : white)
            value = noise(random);
        std::vector<double> tone(3000);
        for (std::size_t index = 0; index < tone.size(); ++index)
            tone[index] = std::sin(2.0 * Pi * 0.05 * static_cast<double>(index));

        const struct
        {
            const char* m_Name;
            const std::vector<double>& m_Signal;
            std::size_t m_First;
            std::size_t m_End;
        } cases[] = {
            { "white noise, more than eight windows", white, 0, white.size() },
            { "white noise from an offset", white, 37, 900 },
            { "a tone", tone, 0, tone.size() },
            { "exactly one window", tone, 100, 356 },
            { "shorter than a window", tone, 0, 255 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_Name);
            EXPECT_EQ(SpectralFlatness(c.m_Signal, c.m_First, c.m_End), FlatnessByDefinition(c.m_Signal, c.m_First, c.m_End));
        }
        EXPECT_GT(SpectralFlatness(white, 0, white.size()), 0.5);
        EXPECT_LT(SpectralFlatness(tone, 0, tone.size()), 0.1);
    }

    // Expectation: the amplitude and the autocorrelation written out plainly, one frequency and
    // one lag at a time with every sum over its own values; the measures share work between
    // frequencies and lags and must still give the same doubles bit for bit.
    double AmplitudeByDefinition(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd, double inFrequency)
    {
        const std::size_t size = inEnd - inFirst;
        double real = 0.0;
        double imaginary = 0.0;
        for (std::size_t index = 0; index < size; ++index)
        {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * Pi * static_cast<double>(index) / static_cast<double>(size));
            const double value = inSignal[inFirst + index] * hann;
            const double angle = 2.0 * Pi * inFrequency * static_cast<double>(index);
            real += value * std::cos(angle);
            imaginary -= value * std::sin(angle);
        }
        return 4.0 * std::sqrt(real * real + imaginary * imaginary) / static_cast<double>(size);
    }

    double CorrelationByDefinition(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd, std::size_t inLag)
    {
        double product = 0.0;
        double first = 0.0;
        double second = 0.0;
        for (std::size_t index = inFirst; index + inLag < inEnd; ++index)
        {
            product += inSignal[index] * inSignal[index + inLag];
            first += inSignal[index] * inSignal[index];
            second += inSignal[index + inLag] * inSignal[index + inLag];
        }
        return first > 0.0 && second > 0.0 ? product / std::sqrt(first * second) : 0.0;
    }

    std::vector<double> Sawtooth(std::size_t inSize, double inPeriod)
    {
        std::vector<double> signal(inSize);
        for (std::size_t index = 0; index < inSize; ++index)
            signal[index] = 2.0 * std::fmod(static_cast<double>(index) / inPeriod, 1.0) - 1.0 + 0.01 * std::sin(0.37 * static_cast<double>(index));
        return signal;
    }

    TEST(AmplitudesAt, GivesTheDefinitionsValuesBitForBit)
    {
        const std::vector<double> saw = Sawtooth(2000, 37.5);
        const std::vector<double> frequencies = { 1.0 / 37.5, 2.0 / 37.5, 3.0 / 37.5, 0.2, 0.49 };
        const std::vector<double> amplitudes = Converter::InstrumentDesign::AmplitudesAt(saw, 120, 1144, frequencies);
        ASSERT_EQ(frequencies.size(), amplitudes.size());
        for (std::size_t index = 0; index < frequencies.size(); ++index)
            EXPECT_EQ(AmplitudeByDefinition(saw, 120, 1144, frequencies[index]), amplitudes[index]) << "frequency " << frequencies[index];
        // A sawtooth's harmonics fall as 1/n (amplitude 2/(pi n) for a swing of -1 to 1).
        EXPECT_NEAR(2.0 / Pi, amplitudes[0], 0.05);
        EXPECT_NEAR(1.0 / Pi, amplitudes[1], 0.05);
        // An empty stretch has no components.
        EXPECT_EQ(std::vector<double>(2, 0.0), Converter::InstrumentDesign::AmplitudesAt(saw, 500, 500, { 0.1, 0.2 }));
    }

    // One probe measures many stretches with the cosines, sines and windows it keeps: stretches
    // longer and shorter than the ones before, of equal sizes at other starts, and empty ones.
    TEST(AmplitudeProbe, GivesTheDefinitionsValuesBitForBitOnEveryStretch)
    {
        const std::vector<double> saw = Sawtooth(3000, 23.25);
        const std::vector<double> frequencies = { 1.0 / 23.25, 2.0 / 23.25, 5.0 / 23.25, 0.3 };
        Converter::InstrumentDesign::AmplitudeProbe probe(frequencies);
        const std::pair<std::size_t, std::size_t> stretches[] = { { 100, 700 }, { 0, 1500 }, { 40, 640 }, { 900, 1609 },
                                                                  { 900, 900 }, { 2500, 3400 }, { 7, 8 } };
        for (const auto& [first, end] : stretches)
        {
            SCOPED_TRACE(testing::Message() << "values " << first << " to " << end);
            const std::vector<double> amplitudes = probe.Measure(saw, first, end);
            ASSERT_EQ(frequencies.size(), amplitudes.size());
            const std::size_t kept_end = std::min(end, saw.size());
            for (std::size_t index = 0; index < frequencies.size(); ++index)
            {
                const double expected = kept_end > first ? AmplitudeByDefinition(saw, first, kept_end, frequencies[index]) : 0.0;
                EXPECT_EQ(expected, amplitudes[index]) << "frequency " << frequencies[index];
            }
        }
    }

    // Probes of the same frequencies share their cosines and sines: a probe whose stretch is
    // longer than the one before extends them, a later probe takes them as they are, and an
    // earlier probe goes on with its own.
    TEST(AmplitudeProbe, GivesTheDefinitionsValuesBitForBitWhenProbesShareFrequencies)
    {
        const std::vector<double> saw = Sawtooth(3000, 41.5);
        const std::vector<double> frequencies = { 1.0 / 41.5, 2.0 / 41.5, 0.17 };
        Converter::InstrumentDesign::AmplitudeProbe first(frequencies);
        Converter::InstrumentDesign::AmplitudeProbe second(frequencies);
        const struct
        {
            Converter::InstrumentDesign::AmplitudeProbe* m_Probe;
            std::size_t m_First;
            std::size_t m_End;
        } measures[] = { { &first, 0, 500 }, { &second, 100, 1300 }, { &first, 200, 900 }, { &first, 0, 2900 }, { &second, 50, 2950 } };
        for (const auto& measure : measures)
        {
            SCOPED_TRACE(testing::Message() << "values " << measure.m_First << " to " << measure.m_End);
            const std::vector<double> amplitudes = measure.m_Probe->Measure(saw, measure.m_First, measure.m_End);
            ASSERT_EQ(frequencies.size(), amplitudes.size());
            for (std::size_t index = 0; index < frequencies.size(); ++index)
                EXPECT_EQ(AmplitudeByDefinition(saw, measure.m_First, measure.m_End, frequencies[index]), amplitudes[index]) << "frequency " << frequencies[index];
        }
    }

    TEST(FindRepetition, GivesTheDefinitionsValuesBitForBit)
    {
        const std::vector<double> saw = Sawtooth(3000, 37.5);
        const struct
        {
            std::size_t m_First;
            std::size_t m_End;
            int m_Shortest;
            int m_Longest;
        } cases[] = { { 0, 3000, 2, 400 }, { 57, 1200, 10, 90 }, { 100, 180, 2, 60 } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "values " << c.m_First << " to " << c.m_End);
            const Converter::InstrumentDesign::Repetition repetition = Converter::InstrumentDesign::FindRepetition(saw, c.m_First, c.m_End, c.m_Shortest, c.m_Longest);
            ASSERT_GE(repetition.m_Lag, c.m_Shortest);
            EXPECT_EQ(CorrelationByDefinition(saw, c.m_First, c.m_End, static_cast<std::size_t>(repetition.m_Lag)), repetition.m_Correlation);
        }
        // The period (37.5 values) repeats best at 37 or 38 values, not at twice that.
        const int lag = Converter::InstrumentDesign::FindRepetition(saw, 0, 3000, 2, 400).m_Lag;
        EXPECT_TRUE(lag == 37 || lag == 38) << lag;
    }

    // The choice as the measure's description reads: every lag from the shortest to the longest
    // that fits the stretch twice, its correlation by definition, and the first local peak that
    // comes within 0.9 of the best one.
    Converter::InstrumentDesign::Repetition RepetitionByDefinition(const std::vector<double>& inSignal, std::size_t inFirst, std::size_t inEnd, int inShortest, int inLongest)
    {
        std::vector<double> correlations;
        for (int lag = inShortest; lag <= inLongest && inFirst + static_cast<std::size_t>(lag) * 2 <= inEnd; ++lag)
            correlations.push_back(CorrelationByDefinition(inSignal, inFirst, inEnd, static_cast<std::size_t>(lag)));
        if (correlations.empty())
            return {};
        const double best = *std::max_element(correlations.begin(), correlations.end());
        for (std::size_t index = 1; index + 1 < correlations.size(); ++index)
        {
            if (correlations[index] >= correlations[index - 1] && correlations[index] >= correlations[index + 1] && correlations[index] >= 0.9 * best)
                return { inShortest + static_cast<int>(index), correlations[index] };
        }
        return {};
    }

    TEST(FindRepetition, ChoosesTheDefinitionsLagForEveryRangeOfLags)
    {
        std::mt19937 random(18);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        std::vector<double> noisy_saw = Sawtooth(2500, 23.25);
        for (double& value : noisy_saw)
            value += 0.6 * noise(random);
        const std::vector<double> silence(400, 0.0);
        // Ranges of every length modulo the lags worked out together, stretches that end the
        // range before the longest lag, tiny stretches and a silent one.
        const struct
        {
            const std::vector<double>* m_Signal;
            std::size_t m_First;
            std::size_t m_End;
            int m_Shortest;
            int m_Longest;
        } cases[] = { { &noisy_saw, 0, 2500, 2, 400 }, { &noisy_saw, 11, 2400, 3, 60 }, { &noisy_saw, 11, 2400, 3, 61 },
                      { &noisy_saw, 11, 2400, 3, 62 },  { &noisy_saw, 11, 2400, 3, 63 }, { &noisy_saw, 300, 341, 2, 400 },
                      { &noisy_saw, 300, 342, 2, 400 }, { &noisy_saw, 300, 343, 2, 400 }, { &noisy_saw, 5, 12, 2, 9 },
                      { &noisy_saw, 5, 9, 2, 9 },       { &noisy_saw, 0, 4000, 20, 30 }, { &silence, 0, 400, 2, 100 } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "values " << c.m_First << " to " << c.m_End << ", lags " << c.m_Shortest << " to " << c.m_Longest);
            const auto expected = RepetitionByDefinition(*c.m_Signal, c.m_First, std::min(c.m_End, c.m_Signal->size()), c.m_Shortest, c.m_Longest);
            const auto found = Converter::InstrumentDesign::FindRepetition(*c.m_Signal, c.m_First, c.m_End, c.m_Shortest, c.m_Longest);
            EXPECT_EQ(expected.m_Lag, found.m_Lag);
            EXPECT_EQ(expected.m_Correlation, found.m_Correlation);
        }
    }

    // A tone of 20 values with a weaker one of 60 and noise: the signal repeats in part after 20
    // values and fully after 60. The search may stop before the longest lag once its answer is
    // certain; whether the peak at 20 wins depends on the peaks after it.
    std::vector<double> TwoTones(double inSlowAmplitude, double inNoise)
    {
        std::mt19937 random(18);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        std::vector<double> signal(2000);
        for (std::size_t index = 0; index < signal.size(); ++index)
            signal[index] = std::sin(2.0 * Pi * static_cast<double>(index) / 20.0) +
                            inSlowAmplitude * std::sin(2.0 * Pi * static_cast<double>(index) / 60.0) + inNoise * noise(random);
        return signal;
    }

    TEST(FindRepetition, ChoosesTheDefinitionsLagWhenPeaksComeLater)
    {
        const struct
        {
            const char* m_Name;
            std::vector<double> m_Signal;
            int m_Lag;  // the repeat the signal is made with, give or take a value
        } cases[] = {
            // Correlation 0.88 at 20, 1 at 60: the peak at 20 is passed over.
            { "a clean repeat after a partial one", TwoTones(0.3, 0.0), 60 },
            { "a noisy repeat after a partial one", TwoTones(0.3, 0.4), 60 },
            { "a far weaker partial repeat", TwoTones(0.5, 0.3), 60 },
            // Correlation 0.82 at 20 and at most 0.87 later: the peak at 20 comes within 0.9 of
            // the best, known only once every lag has been worked out.
            { "a partial repeat as good as any", TwoTones(0.2, 0.5), 20 },
            { "a clean sawtooth", Sawtooth(2000, 25.0), 25 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_Name);
            const auto expected = RepetitionByDefinition(c.m_Signal, 0, c.m_Signal.size(), 2, 400);
            const auto found = Converter::InstrumentDesign::FindRepetition(c.m_Signal, 0, c.m_Signal.size(), 2, 400);
            EXPECT_EQ(expected.m_Lag, found.m_Lag);
            EXPECT_EQ(expected.m_Correlation, found.m_Correlation);
            EXPECT_NEAR(c.m_Lag, found.m_Lag, 1);
        }
    }
}
