#include "converter/instrument_design/played_sample.h"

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
        std::vector<double> signal(static_cast<std::size_t>(inCount), 0.0);
        const int length = static_cast<int>(m_Sample.m_Data.size());
        for (int index = 0, from = 0; index < inCount; ++index, ++from)
        {
            if (from >= length)
            {
                if (!m_Loops)
                    break;
                from = m_Sample.m_LoopStart;
            }
            if (m_Loops && from >= m_Sample.m_LoopStart + m_Sample.m_LoopLength)
                from = m_Sample.m_LoopStart;
            signal[static_cast<std::size_t>(index)] = m_Sample.m_Data[static_cast<std::size_t>(from)] / 128.0;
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
