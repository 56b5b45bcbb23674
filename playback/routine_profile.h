#pragma once

// Where a driver spends its cycles: each update call on the own 6502, its cycles split by the
// routine they were spent in. An instruction counts for the nearest routine label at or below
// its address; the routine labels are those of the symbol list from CodeTop up to CodeEnd.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "playback/song_image.h"

namespace Playback
{
    struct RoutineProfile
    {
        std::vector<std::string> m_Routines;                  // in address order
        std::vector<std::vector<std::uint32_t>> m_Frames;     // m_Frames[frame][routine]: cycles
                                                              // (the calling JSR not included)
        std::string m_Failure;                                // why playing stopped early, if it did

        std::uint32_t FrameCycles(std::size_t inFrame) const;
        // Cycles per frame of each routine, averaged over every frame.
        std::vector<double> MeanCycles() const;
    };

    // Init, then inFrameCount updates, each profiled; stops at the first failed call. No routines
    // (and a failure) when the symbol list lacks CodeTop or CodeEnd.
    RoutineProfile ProfileInCore(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount,
                                 const std::map<std::string, std::uint32_t>& inSymbols);
}
