/*
 * Walks both lists in step and stops at the first unequal byte. The lengths count only once all
 * shared frames are equal: lists of 100 and 90 frames that differ at frame 50 report frame 50,
 * otherwise frame 90.
 */
#include "support/playback/frame_compare.h"

#include <algorithm>
#include <cstdio>

namespace Playback
{
    std::optional<FrameDifference> FindFirstDifference(const std::vector<SidRegisters>& inFirst,
                                                       const std::vector<SidRegisters>& inSecond)
    {
        const std::size_t common = std::min(inFirst.size(), inSecond.size());
        for (std::size_t frame = 0; frame < common; ++frame)
        {
            for (std::size_t index = 0; index < SidRegisterCount; ++index)
            {
                const std::uint8_t first = inFirst[frame].m_Bytes[index];
                const std::uint8_t second = inSecond[frame].m_Bytes[index];
                if (first == second)
                    continue;
                // Even a frame number of 20 digits gives 79 characters, which just fits with the
                // terminator.
                char text[80];
                std::snprintf(text, sizeof(text), "frame %zu: $%04X is $%02X in the first run and $%02X in the second", frame,
                              static_cast<unsigned>(SidBaseAddress + index), first, second);
                return FrameDifference{frame, index, text};
            }
        }
        if (inFirst.size() == inSecond.size())
            return std::nullopt;
        // The frame is the first one that only the longer list has.
        return FrameDifference{common, SidRegisterCount,
                               "the first run has " + std::to_string(inFirst.size()) + " frames, the second " +
                                   std::to_string(inSecond.size())};
    }
}
