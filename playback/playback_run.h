#pragma once

// What playing a song frame by frame produced: the SID registers after each update call and,
// from the own CPU, the cycles each call took.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "playback/sid_registers.h"

namespace Playback
{
    constexpr std::uint32_t PalCyclesPerFrame = 19656;  // 312 raster lines of 63 cycles

    struct PlaybackRun
    {
        std::vector<SidRegisters> m_Frames;          // m_Frames[n]: after the (n + 1)th update
        std::vector<std::uint32_t> m_UpdateCycles;   // per frame; own CPU only
        std::uint64_t m_InitCycles = 0;              // own CPU only
        std::vector<double> m_Loudness;              // per frame, libsidplayfp with one voice heard only
        std::string m_Failure;                       // why playing stopped early; empty when every frame played

        bool Completed() const { return m_Failure.empty(); }

        std::uint32_t WorstUpdateCycles() const
        {
            return m_UpdateCycles.empty() ? 0 : *std::max_element(m_UpdateCycles.begin(), m_UpdateCycles.end());
        }
    };
}
