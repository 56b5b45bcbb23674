/*
 * Maps positions in the played signal back to positions in the sample's bytes, wrapping at the
 * loop. Rendering and loudness measurement both go through this one walk, so they see the same
 * bytes in the same order; they differ only in storing the values or summing their squares.
 */
#include "converter/instrument_design/played_sample.h"

#include <algorithm>
#include <cmath>

namespace Converter::InstrumentDesign
{
    // Keeps a reference, so the sample must outlive this object. A loop reaching past the data is
    // dropped and the sample plays once; period 0 counts as 1, which avoids a division by zero.
    PlayedSample::PlayedSample(const ModModule::Sample& inSample, unsigned int inPeriod)
        : m_Sample(inSample)
        , m_SampleRate(AmigaPalClock / (inPeriod == 0 ? 1u : inPeriod))
        , m_Loops(inSample.Loops() && inSample.m_LoopStart + inSample.m_LoopLength <= static_cast<int>(inSample.m_Data.size()))
    {
    }

    int PlayedSample::GetFramesToEnd() const
    {
        return static_cast<int>(std::ceil(m_Sample.m_Data.size() / GetSamplesPerFrame()));
    }

    template <typename Visit>
    void PlayedSample::VisitRuns(std::size_t inFirst, std::size_t inEnd, Visit&& inVisit) const
    {
        // Up to the loop's end (the sample's end without a loop), then on from the loop's start.
        const std::size_t runEnd = m_Loops ? static_cast<std::size_t>(m_Sample.m_LoopStart + m_Sample.m_LoopLength) : m_Sample.m_Data.size();
        const std::size_t loopStart = static_cast<std::size_t>(m_Sample.m_LoopStart);
        std::size_t from = inFirst;
        if (from >= runEnd)
        {
            if (!m_Loops)
                return;
            // A start beyond the first pass is folded into the loop without walking there: with a
            // loop from 100 to 150, position 260 becomes 100 + 110 % 50 = 110.
            from = loopStart + (from - runEnd) % (runEnd - loopStart);
        }
        for (std::size_t index = inFirst; index < inEnd;)
        {
            if (from >= runEnd)
            {
                if (!m_Loops)
                    return;
                from = loopStart;
            }
            // A run ends at the request's end or the wrap, whichever is nearer, so the visitor
            // gets contiguous bytes.
            const std::size_t run = std::min(inEnd - index, runEnd - from);
            inVisit(m_Sample.m_Data.data() + from, run);
            index += run;
            from += run;
        }
    }

    void PlayedSample::Render(int inCount, std::vector<double>& outSignal) const
    {
        // Zeroed first, as the walk writes nothing after an unlooped sample's end.
        outSignal.assign(static_cast<std::size_t>(inCount), 0.0);
        double* value = outSignal.data();
        // The pointer is captured by reference so that each run continues where the last one
        // stopped.
        VisitRuns(0, outSignal.size(), [&value](const signed char* inBytes, std::size_t inLength) {
            for (std::size_t step = 0; step < inLength; ++step)
                *value++ = inBytes[step] / 128.0;
        });
    }

    std::vector<double> PlayedSample::FrameLoudness(int inFrameCount) const
    {
        // The frames of the rendered signal, summed from the sample's bytes without rendering
        // it: at a high sample rate the signal runs to millions of values. The silence after a
        // sample without a loop adds nothing to a frame's sum.
        const double perFrame = GetSamplesPerFrame();
        const auto count = static_cast<std::size_t>(static_cast<int>(std::ceil(perFrame * inFrameCount)));
        std::vector<double> loudness(static_cast<std::size_t>(std::max(inFrameCount, 0)));
        for (int frame = 0; frame < inFrameCount; ++frame)
        {
            // Both bounds round down from the same product, so frames neither overlap nor leave
            // gaps: at 165.33 values per frame they start at 0, 165, 330 and 495.
            const std::size_t first = static_cast<std::size_t>(frame * perFrame);
            const std::size_t end = std::min(count, static_cast<std::size_t>((frame + 1) * perFrame));
            double squares = 0.0;
            VisitRuns(first, end, [&squares](const signed char* inBytes, std::size_t inLength) {
                for (std::size_t step = 0; step < inLength; ++step)
                {
                    const double value = inBytes[step] / 128.0;
                    squares += value * value;
                }
            });
            // Divides by the whole frame, silence included: full-scale sound filling half a frame
            // gives about 0.71.
            loudness[static_cast<std::size_t>(frame)] = end > first ? std::sqrt(squares / static_cast<double>(end - first)) : 0.0;
        }
        return loudness;
    }
}
