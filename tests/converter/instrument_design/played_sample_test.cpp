#include <gtest/gtest.h>

#include "converter/instrument_design/played_sample.h"

#include <vector>

// Expectation: the Amiga plays a sample's bytes once from the start, then silence; a sample with
// a loop (one that lies within its data) goes on from the loop's start each time it reaches the
// loop's end. Each value is the byte over 128. The expected signals are written out value by
// value from that rule.
namespace
{
    using Converter::ModModule;
    using Converter::InstrumentDesign::PlayedSample;

    ModModule::Sample MakeSample(int inLength, int inLoopStart, int inLoopLength)
    {
        ModModule::Sample sample;
        for (int index = 0; index < inLength; ++index)
            sample.m_Data.push_back(static_cast<signed char>(index * 13 - 60));
        sample.m_Length = inLength;
        sample.m_LoopStart = inLoopStart;
        sample.m_LoopLength = inLoopLength;
        sample.m_IsPresent = true;
        return sample;
    }

    std::vector<double> PlayedByRule(const ModModule::Sample& inSample, int inCount)
    {
        const bool loops = inSample.m_LoopLength > 0 && inSample.m_LoopStart + inSample.m_LoopLength <= static_cast<int>(inSample.m_Data.size());
        const int end = loops ? inSample.m_LoopStart + inSample.m_LoopLength : static_cast<int>(inSample.m_Data.size());
        std::vector<double> signal;
        int from = 0;
        for (int index = 0; index < inCount; ++index)
        {
            if (from == end && loops)
                from = inSample.m_LoopStart;
            signal.push_back(from < end ? inSample.m_Data[static_cast<std::size_t>(from)] / 128.0 : 0.0);
            ++from;
        }
        return signal;
    }

    TEST(PlayedSample, RendersTheBytesOnceThenSilenceOrOnThroughTheLoop)
    {
        const struct
        {
            int m_Length;
            int m_LoopStart;
            int m_LoopLength;
            int m_Count;
        } cases[] = {
            { 10, 0, 0, 25 },   // no loop: silence after the last byte
            { 10, 0, 0, 4 },    // fewer values than bytes
            { 10, 3, 4, 30 },   // a loop in the middle: the bytes after it never play
            { 10, 6, 4, 31 },   // a loop up to the end
            { 10, 0, 10, 35 },  // the whole sample loops
            { 10, 9, 1, 20 },   // a loop of one byte
            { 10, 8, 4, 20 },   // a loop past the data's end does not loop
            { 0, 0, 0, 5 },     // no data
            { 10, 3, 4, 0 },    // no values asked for
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.m_Length << " bytes, loop " << c.m_LoopStart << "+" << c.m_LoopLength << ", " << c.m_Count << " values");
            const ModModule::Sample sample = MakeSample(c.m_Length, c.m_LoopStart, c.m_LoopLength);
            EXPECT_EQ(PlayedByRule(sample, c.m_Count), PlayedSample(sample, 428).Render(c.m_Count));
        }
    }
}
