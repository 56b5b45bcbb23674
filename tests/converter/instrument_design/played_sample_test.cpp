#include <gtest/gtest.h>

#include "converter/instrument_design/played_sample.h"

#include <cmath>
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
        // Each case also renders over the signals of the cases before it: nothing of a longer
        // earlier signal may stay.
        std::vector<double> reused;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.m_Length << " bytes, loop " << c.m_LoopStart << "+" << c.m_LoopLength << ", " << c.m_Count << " values");
            const ModModule::Sample sample = MakeSample(c.m_Length, c.m_LoopStart, c.m_LoopLength);
            std::vector<double> fresh;
            PlayedSample(sample, 428).Render(c.m_Count, fresh);
            EXPECT_EQ(PlayedByRule(sample, c.m_Count), fresh);
            PlayedSample(sample, 428).Render(c.m_Count, reused);
            EXPECT_EQ(PlayedByRule(sample, c.m_Count), reused);
        }
    }

    // Expectation: a frame's loudness is the RMS of the played values within it (from the rule
    // above), frame k holding the values from k to k + 1 times the samples per frame, rounded
    // down, of a signal as long as the frames, rounded up; the squares summed in playing order.
    std::vector<double> LoudnessByRule(const ModModule::Sample& inSample, unsigned int inPeriod, int inFrameCount)
    {
        const double perFrame = PlayedSample(inSample, inPeriod).GetSamplesPerFrame();
        const std::vector<double> signal = PlayedByRule(inSample, static_cast<int>(std::ceil(perFrame * inFrameCount)));
        std::vector<double> loudness;
        for (int frame = 0; frame < inFrameCount; ++frame)
        {
            const auto first = static_cast<std::size_t>(frame * perFrame);
            const auto end = std::min(signal.size(), static_cast<std::size_t>((frame + 1) * perFrame));
            double squares = 0.0;
            for (std::size_t index = first; index < end; ++index)
                squares += signal[index] * signal[index];
            loudness.push_back(end > first ? std::sqrt(squares / static_cast<double>(end - first)) : 0.0);
        }
        return loudness;
    }

    TEST(PlayedSample, MeasuresEachFramesLoudnessFromThePlayedValues)
    {
        const struct
        {
            int m_Length;
            int m_LoopStart;
            int m_LoopLength;
            unsigned int m_Period;  // 428: 165.3 values a frame; 4000: 17.7
            int m_Frames;
        } cases[] = {
            { 400, 0, 0, 428, 6 },      // no loop: the sample ends within frame 2, silence after
            { 400, 100, 37, 428, 6 },   // frames that wrap around a short loop several times
            { 400, 0, 400, 4000, 60 },  // the whole sample loops, frames shorter than the loop
            { 400, 390, 10, 4000, 40 }, // a loop at the end
            { 30, 0, 0, 4000, 5 },      // the sample ends in the first frame
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.m_Length << " bytes, loop " << c.m_LoopStart << "+" << c.m_LoopLength << ", period " << c.m_Period);
            const ModModule::Sample sample = MakeSample(c.m_Length, c.m_LoopStart, c.m_LoopLength);
            EXPECT_EQ(LoudnessByRule(sample, c.m_Period, c.m_Frames), PlayedSample(sample, c.m_Period).FrameLoudness(c.m_Frames));
        }
    }
}
