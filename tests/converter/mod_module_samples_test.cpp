/*
 * Builds small modules in memory, parses them with ModModule and compares the sample headers and
 * data with what went in. The cases run from intact modules, read with and without their data, to
 * fields that point outside a sample and data that ends early. Each test makes its own bytes, so
 * no state passes between them.
 */
#include <gtest/gtest.h>

#include "converter/mod_module.h"
#include "support/mod_builder.h"

// The sample headers and data of a module: ProTracker stores lengths and loops in words, the
// finetune as a signed nibble, the volume as 0 to 64, and the data, sample 1 first, behind the
// last pattern.
namespace
{
    using Converter::ModModule;
    using TestSupport::ModBuilder;

    TEST(ModModuleSamples, HeadersAndDataFollowThePatterns)
    {
        ModBuilder builder;
        // The nibble 0x0f reads as 15 - 16 = -1, while 7 stays 7. Sample 2 is skipped, so sample
        // 3's data is expected right behind the four bytes of sample 1.
        builder.SetSample(1, { 1, -2, 3, -4 }, 40, 0, 0, 0x0f).SetSample(3, { 10, 20, 30, 40, 50, 60 }, 64, 2, 4, 7);
        const std::vector<unsigned char> bytes = builder.Build();
        const ModModule module(bytes.data(), bytes.size());

        const ModModule::Sample& first = module.GetSample(1);
        EXPECT_TRUE(first.m_IsPresent);
        EXPECT_EQ(first.m_Length, 4);
        EXPECT_EQ(first.m_Volume, 40);
        EXPECT_EQ(first.m_Finetune, -1);
        EXPECT_FALSE(first.Loops()) << "a loop of one word is none";
        EXPECT_EQ(first.m_Data, (std::vector<signed char>{ 1, -2, 3, -4 }));

        // A sample whose header promises no data lacks nothing, so it counts as present although
        // its data is empty.
        EXPECT_TRUE(module.GetSample(2).m_IsPresent);
        EXPECT_TRUE(module.GetSample(2).m_Data.empty());

        const ModModule::Sample& third = module.GetSample(3);
        EXPECT_EQ(third.m_Finetune, 7);
        EXPECT_TRUE(third.Loops());
        EXPECT_EQ(third.m_LoopStart, 2);
        EXPECT_EQ(third.m_LoopLength, 4);
        EXPECT_EQ(third.m_Data, (std::vector<signed char>{ 10, 20, 30, 40, 50, 60 }));
    }

    TEST(ModModuleSamples, WithoutSampleDataTheHeadersAreReadAlone)
    {
        const std::vector<unsigned char> bytes = ModBuilder().SetSample(1, { 1, -2, 3, -4 }, 40, 0, 0, 0x0f).Build();
        // Passing false leaves the data unread: the length still says 4 while m_Data is empty, so
        // the length does not tell the size of m_Data here.
        const ModModule module(bytes.data(), bytes.size(), false);

        const ModModule::Sample& first = module.GetSample(1);
        EXPECT_TRUE(first.m_IsPresent);
        EXPECT_EQ(first.m_Length, 4);
        EXPECT_EQ(first.m_Volume, 40);
        EXPECT_EQ(first.m_Finetune, -1);
        EXPECT_TRUE(first.m_Data.empty());
    }

    TEST(ModModuleSamples, DamagedFieldsAreHeldWithinTheData)
    {
        const struct
        {
            const char* m_Name;
            int m_Volume;
            int m_LoopStart;
            int m_LoopLength;
            // The expected results for a sample of 8 values: a loop from 4 with length 100 keeps 8
            // - 4 = 4 values, and a start of 20 turns both loop fields to 0.
            int m_ReadVolume;
            int m_ReadLoopStart;
            int m_ReadLoopLength;
        } cases[] = {
            { "volume above 64", 99, 0, 0, 64, 0, 0 },
            { "loop past the end is cut", 64, 4, 100, 64, 4, 4 },
            { "loop starting past the end is none", 64, 20, 4, 64, 0, 0 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_Name);
            const std::vector<unsigned char> bytes = ModBuilder().SetSample(1, std::vector<signed char>(8, 5), c.m_Volume, c.m_LoopStart, c.m_LoopLength).Build();
            const ModModule module(bytes.data(), bytes.size());
            EXPECT_EQ(module.GetSample(1).m_Volume, c.m_ReadVolume);
            EXPECT_EQ(module.GetSample(1).m_LoopStart, c.m_ReadLoopStart);
            EXPECT_EQ(module.GetSample(1).m_LoopLength, c.m_ReadLoopLength);
        }
    }

    TEST(ModModuleSamples, DataCutShortLeavesTheMissingSamplesWithoutData)
    {
        std::vector<unsigned char> bytes = ModBuilder().SetSample(1, std::vector<signed char>(6, 1)).SetSample(2, std::vector<signed char>(6, 2)).Build();
        // Sample 2 now has 5 of its 6 bytes. It is dropped as a whole, not read in part, while its
        // header length stays 6.
        bytes.resize(bytes.size() - 1);
        const ModModule module(bytes.data(), bytes.size());
        ASSERT_TRUE(module.IsComplete());
        EXPECT_TRUE(module.GetSample(1).m_IsPresent);
        EXPECT_FALSE(module.GetSample(2).m_IsPresent);
        EXPECT_TRUE(module.GetSample(2).m_Data.empty());
        EXPECT_EQ(module.GetSample(2).m_Length, 6);
    }
}
