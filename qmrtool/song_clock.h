#pragma once

// The song's row clock worked out from its data, as the driver plays it: every track walks its
// order list and sequences on the shared row clock, each row lasting as the tempo program (and
// any tempo command on the row) says. Gives the frame of every row start and the song's length
// up to its loop.
#include <cstdint>
#include <vector>

namespace QMRTool
{
    class SongFile;

    class SongClock
    {
    public:
        // Rows are followed until inFrameLimit frames are covered.
        SongClock(const SongFile& inSong, std::uint32_t inFrameLimit);

        // The frame in which each row starts, in order, for every row that starts before the limit.
        const std::vector<std::uint32_t>& GetRowStarts() const { return m_RowStarts; }
        // Rows until every track has played its order list once: the longest track's first pass.
        std::uint32_t GetLoopRow() const { return m_LoopRow; }
        // Frames up to that point (the frame limit when the song is longer).
        std::uint32_t GetLoopFrame() const { return m_LoopFrame; }
        // Whether the song is longer than the frame limit.
        bool IsLongerThanLimit() const { return m_IsLongerThanLimit; }

    private:
        std::vector<std::uint32_t> m_RowStarts;
        std::uint32_t m_LoopRow = 0;
        std::uint32_t m_LoopFrame = 0;
        bool m_IsLongerThanLimit = false;
    };
}
