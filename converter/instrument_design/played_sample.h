#pragma once

// A MOD sample as the Amiga plays it at one period: its bytes at the period's sample rate, once
// through and then silent, or on through its loop, cut into the player's frames.
#include <cstddef>
#include <vector>

#include "converter/mod_module.h"

namespace Converter::InstrumentDesign
{
    constexpr double AmigaPalClock = 3546895.0;        // Paula's clock: samples per second = clock / period
    constexpr double FramesPerSecond = 985248.0 / 19656.0;  // the driver's PAL frame rate

    class PlayedSample final
    {
    public:
        PlayedSample(const ModModule::Sample& inSample, unsigned int inPeriod);

        double GetSampleRate() const { return m_SampleRate; }
        double GetSamplesPerFrame() const { return m_SampleRate / FramesPerSecond; }
        bool Loops() const { return m_Loops; }
        // Frames until a sample without a loop has played its last byte.
        int GetFramesToEnd() const;

        // The played signal (full scale 1) from its start, inCount values; silence after the end.
        // Written over outSignal, whose storage serves again: callers keep one buffer for many
        // signals rather than allocate and fault in a new one each time.
        void Render(int inCount, std::vector<double>& outSignal) const;
        // The RMS of each of the first inFrameCount frames.
        std::vector<double> FrameLoudness(int inFrameCount) const;

    private:
        // Calls inVisit(values, count) for the bytes played at values inFirst to inEnd, a run at
        // a time in order; a sample without a loop stops at its end (silence follows).
        template <typename Visit>
        void VisitRuns(std::size_t inFirst, std::size_t inEnd, Visit&& inVisit) const;

        const ModModule::Sample& m_Sample;
        double m_SampleRate;
        bool m_Loops;
    };
}
