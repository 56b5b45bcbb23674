#include "converter/instrument_design/sid_envelope.h"

#include <gtest/gtest.h>

#include <vector>

// The envelope fit takes the curves of all sixteen sustain levels of an attack and decay from one
// run of the envelope. Its expectation is the step-by-step run of each candidate on its own: the
// fit's choice rests on these values, so they must agree to the last bit, not merely closely.
namespace Converter::InstrumentDesign
{
    namespace
    {
        TEST(SidEnvelopeLevelsPerSustain, EqualsEachCandidateRunOnItsOwn)
        {
            // 150 frames is the longest fit; 1 and 7 frames cut the attack or the decay short.
            for (const int frames : { 1, 7, 150 })
            {
                for (int attack = 0; attack < 16; ++attack)
                {
                    for (int decay = 0; decay < 16; ++decay)
                    {
                        const std::array<std::vector<double>, 16> shared = SidEnvelopeLevelsPerSustain(attack, decay, frames);
                        for (int sustain = 0; sustain < 16; ++sustain)
                        {
                            const std::vector<double> alone = SidEnvelopeLevels(Adsr{ attack, decay, sustain, 0 }, frames);
                            ASSERT_EQ(alone, shared[static_cast<std::size_t>(sustain)]) << "attack " << attack << " decay " << decay << " sustain " << sustain << " over " << frames << " frames";
                        }
                    }
                }
            }
        }

        TEST(SidEnvelopeLevelsPerSustain, HoldsAtTheSustainLevelAfterTheDecay)
        {
            // Attack 0 reaches full level within the first frame (255 steps of 9 cycles); decay 0
            // then falls to the held level within the first frame, where it stays: 17 levels per
            // sustain step, so sustain 8 holds at 136 / 255 and sustain 0 at silence after a
            // first frame that still sounds.
            const std::array<std::vector<double>, 16> levels = SidEnvelopeLevelsPerSustain(0, 0, 150);
            EXPECT_DOUBLE_EQ(136.0 / 255.0, levels[8].back());
            EXPECT_DOUBLE_EQ(1.0, levels[15].back());
            EXPECT_EQ(0.0, levels[0].back());
            EXPECT_GT(levels[0][0], 0.0);
            EXPECT_EQ(1.0, levels[15][0]);
        }
    }
}
