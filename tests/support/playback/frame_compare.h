#pragma once

// Compares two frame-by-frame register lists, as played by the own CPU and by libsidplayfp.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "playback/sid_registers.h"

namespace Playback
{
    struct FrameDifference
    {
        std::size_t m_Frame = 0;
        std::size_t m_Register = 0;  // 0 to 24 for $D400-$D418; SidRegisterCount when the lists differ in length
        std::string m_Description;
    };

    // The first frame and register in which the lists differ, frames in order, registers in order.
    std::optional<FrameDifference> FindFirstDifference(const std::vector<SidRegisters>& inFirst,
                                                       const std::vector<SidRegisters>& inSecond);
}
