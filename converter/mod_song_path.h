#pragma once

// The rows of a MOD module in the order ProTracker plays them, once through: position jumps,
// pattern breaks, pattern loops and pattern delays followed on all four channels, up to the
// row where playback returns to a state it has been in (the loop point) or the song stops.
#include <vector>

namespace Converter
{
    class ModModule;

    class ModSongPath final
    {
    public:
        // More runs of consecutive rows than this do not fit an order list.
        static constexpr int RunLimit = 250;

        struct PlayedRow
        {
            int m_Position = 0;
            int m_Row = 0;
            int m_ExtraRows = 0;        // a pattern delay: the row lasts 1 + this many rows
            int m_Speed = 0;            // the speed (1 to 31) this row sets, 0 for none
            int m_SpeedChannel = -1;    // the channel (0 to 3) whose command sets it, -1: none
            bool m_StartsRun = false;   // the first row of a run of consecutive rows
        };

        enum class Ending
        {
            Loops,      // playback returns to the loop row
            Stops,      // a speed command of 0 ends the song
            TooLong     // more than RunLimit runs before either
        };

        explicit ModSongPath(const ModModule& inModule);

        const std::vector<PlayedRow>& GetRows() const { return m_Rows; }
        Ending GetEnding() const { return m_Ending; }
        // The index of the row playback returns to; meaningful when the song loops.
        int GetLoopRow() const { return m_LoopRow; }

    private:
        void Follow(const ModModule& inModule);

        std::vector<PlayedRow> m_Rows;
        Ending m_Ending = Ending::Stops;
        int m_LoopRow = 0;
    };
}
