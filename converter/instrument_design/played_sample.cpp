#include "converter/instrument_design/played_sample.h"

#include <algorithm>
#include <cmath>

namespace Converter::InstrumentDesign
{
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

    std::vector<double> PlayedSample::Render(int inCount) const
    {
        // The signal is copied a run at a time: up to the loop's end (the sample's end without a
        // loop), then on from the loop's start.
        std::vector<double> signal(static_cast<std::size_t>(inCount), 0.0);
        const int runEnd = m_Loops ? m_Sample.m_LoopStart + m_Sample.m_LoopLength : static_cast<int>(m_Sample.m_Data.size());
        for (int index = 0, from = 0; index < inCount;)
        {
            if (from >= runEnd)
            {
                if (!m_Loops)
                    break;
                from = m_Sample.m_LoopStart;
            }
            const int run = std::min(inCount - index, runEnd - from);
            for (int step = 0; step < run; ++step)
                signal[static_cast<std::size_t>(index + step)] = m_Sample.m_Data[static_cast<std::size_t>(from + step)] / 128.0;
            index += run;
            from += run;
        }
        return signal;
    }

    std::vector<double> PlayedSample::FrameLoudness(int inFrameCount) const
    {
        const double perFrame = GetSamplesPerFrame();
        const std::vector<double> signal = Render(static_cast<int>(std::ceil(perFrame * inFrameCount)));
        std::vector<double> loudness;
        for (int frame = 0; frame < inFrameCount; ++frame)
        {
            const std::size_t first = static_cast<std::size_t>(frame * perFrame);
            const std::size_t end = std::min(signal.size(), static_cast<std::size_t>((frame + 1) * perFrame));
            double squares = 0.0;
            for (std::size_t index = first; index < end; ++index)
                squares += signal[index] * signal[index];
            loudness.push_back(end > first ? std::sqrt(squares / static_cast<double>(end - first)) : 0.0);
        }
        return loudness;
    }
}
