#include <gtest/gtest.h>

#include "converter/instrument_design/signal_measures.h"

#include <cmath>
#include <random>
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
}
