#include "playback/loudness_agreement.h"

#include <gtest/gtest.h>

// The two figures of the loudness agreement, on envelopes whose answer is worked out by hand:
// levels in dB of each envelope's own peak, floored at -40 dB; sounding means above -30 dB.
namespace Playback
{
    TEST(LoudnessAgreement, FiguresOfSmallEnvelopes)
    {
        const struct
        {
            const char* m_Name;
            std::vector<double> m_Source;
            std::vector<double> m_Ours;
            double m_Correlation;
            double m_Sounding;
        } cases[] = {
            // Our peak is half the source's, but each is measured against its own peak.
            { "same shape, other scale", { 1.0, 0.5, 0.1, 0.0 }, { 0.5, 0.25, 0.05, 0.0 }, 1.0, 1.0 },
            // 0.01 of the peak is -40 dB: on the floor; 0.1 is -20 dB: sounding. The dB values
            // 0, -40, -40, -40 against 0, -20, -20, -20 move together; three frames disagree.
            { "ours holds on", { 1.0, 0.01, 0.0, 0.0 }, { 1.0, 0.1, 0.1, 0.1 }, 1.0, 0.25 },
            // 0, -20, -40 against 0, -40, -20: deviations 20, 0, -20 and 20, -20, 0 give 400 / 800.
            { "half together", { 1.0, 0.1, 0.0 }, { 1.0, 0.0, 0.1 }, 0.5, 1.0 / 3.0 },
            { "silent in both is no frame of the correlation", { 1.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 }, 0.0, 1.0 },
            { "only the frames both have count", { 1.0, 0.5 }, { 1.0, 0.5, 0.9, 0.9 }, 1.0, 1.0 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_Name);
            const LoudnessAgreement agreement = CompareLoudness(c.m_Source, c.m_Ours);
            EXPECT_NEAR(agreement.m_Correlation, c.m_Correlation, 1e-9);
            EXPECT_NEAR(agreement.m_Sounding, c.m_Sounding, 1e-9);
            EXPECT_EQ(agreement.m_Frames, std::min(c.m_Source.size(), c.m_Ours.size()));
        }
    }

    TEST(LoudnessAgreement, DecibelsOfThePeakWithAFloor)
    {
        const std::vector<double> decibels = DecibelsOfPeak({ 0.5, 0.05, 0.0, 0.0001 });
        ASSERT_EQ(decibels.size(), 4u);
        EXPECT_NEAR(decibels[0], 0.0, 1e-9);
        EXPECT_NEAR(decibels[1], -20.0, 1e-9);
        EXPECT_EQ(decibels[2], -40.0);
        EXPECT_EQ(decibels[3], -40.0);
    }
}
