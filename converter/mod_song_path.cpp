#include "converter/mod_song_path.h"

#include "converter/mod_module.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

namespace Converter
{
    namespace
    {
        constexpr unsigned char SpeedLimit = 0x1f;

        // What decides how playback goes on from a row: where it is and each channel's pattern
        // loop. The speed is left out: every speed command of the source is a tempo command on
        // the same row of the song, so the song's tempo follows the source's through the loop
        // as well.
        struct PlayState
        {
            int m_Position = 0;
            int m_Row = 0;
            std::array<int, ModModule::ChannelCount> m_LoopStart {};
            std::array<int, ModModule::ChannelCount> m_LoopCount {};
        };

        bool IsLoopEnd(const ModModule::Cell& inCell)
        {
            return inCell.m_Effect == 0xe && (inCell.m_Parameter >> 4) == 0x6 && (inCell.m_Parameter & 0x0f) != 0;
        }

        // Whether the pattern sets a new loop start on the channel before playback can leave its
        // rows in order (a jump, a break or a loop on any channel): the old start is then of no
        // consequence.
        bool LoopStartIsReplaced(const ModModule& inModule, const PlayState& inState, int inChannel)
        {
            const int pattern = inModule.GetOrderEntry(inState.m_Position);
            for (int row = inState.m_Row; row < ModModule::RowCount; ++row)
            {
                const ModModule::Cell& own = inModule.GetCell(pattern, row, inChannel);
                if (own.m_Effect == 0xe && own.m_Parameter == 0x60)
                    return true;
                for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
                {
                    const ModModule::Cell& cell = inModule.GetCell(pattern, row, channel);
                    if (cell.m_Effect == 0xb || cell.m_Effect == 0xd || IsLoopEnd(cell))
                        return false;
                }
            }
            return false;
        }

        std::uint64_t Key(const ModModule& inModule, const PlayState& inState)
        {
            std::uint64_t key = static_cast<std::uint64_t>(inState.m_Position) << 6 | static_cast<std::uint64_t>(inState.m_Row);
            for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
            {
                const bool counts = inState.m_LoopCount[channel] != 0 || !LoopStartIsReplaced(inModule, inState, channel);
                const int loopStart = counts ? inState.m_LoopStart[channel] : 0;
                key = key << 10 | static_cast<std::uint64_t>(loopStart) << 4 | static_cast<std::uint64_t>(inState.m_LoopCount[channel]);
            }
            return key;
        }

        // Where a row's position jumps, pattern breaks and pattern loops send playback. Channels
        // act in order, as ProTracker reads them: a jump resets the break row, a break after it
        // sets it.
        struct RowEffects
        {
            bool m_Jumps = false;
            int m_JumpPosition = -1;    // -1: the next position
            int m_BreakRow = 0;
            int m_LoopTo = -1;          // a pattern loop's start row, -1: none
            bool m_Stops = false;
            bool m_EndsLoop = false;    // a loop's last row, whether it repeats or not
        };

        // The pattern loop commands of a row.
        void ReadLoops(const ModModule& inModule, int inPattern, PlayState& ioState, RowEffects& ioEffects)
        {
            for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
            {
                const ModModule::Cell& cell = inModule.GetCell(inPattern, ioState.m_Row, channel);
                if (cell.m_Effect != 0xe || (cell.m_Parameter >> 4) != 0x6)
                    continue;
                const int count = cell.m_Parameter & 0x0f;
                int& loopCount = ioState.m_LoopCount[channel];
                ioEffects.m_EndsLoop = ioEffects.m_EndsLoop || count != 0;
                if (count == 0)
                    ioState.m_LoopStart[channel] = ioState.m_Row;
                else if (loopCount == 0)
                {
                    loopCount = count;
                    ioEffects.m_LoopTo = ioState.m_LoopStart[channel];
                }
                else if (--loopCount != 0)
                    ioEffects.m_LoopTo = ioState.m_LoopStart[channel];
            }
        }

        RowEffects ReadRow(const ModModule& inModule, PlayState& ioState, ModSongPath::PlayedRow& ioPlayed)
        {
            RowEffects effects;
            const int pattern = inModule.GetOrderEntry(ioState.m_Position);
            for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
            {
                const ModModule::Cell& cell = inModule.GetCell(pattern, ioState.m_Row, channel);
                const int parameter = cell.m_Parameter;
                switch (cell.m_Effect)
                {
                case 0xb:
                    effects.m_Jumps = true;
                    effects.m_JumpPosition = parameter;
                    effects.m_BreakRow = 0;
                    break;
                case 0xd:
                {
                    // Two decimal digits; a row past the pattern's end breaks to row 0.
                    const int row = (parameter >> 4) * 10 + (parameter & 0x0f);
                    effects.m_Jumps = true;
                    effects.m_BreakRow = row < ModModule::RowCount ? row : 0;
                    break;
                }
                case 0xe:
                    if ((parameter >> 4) == 0xe)
                        ioPlayed.m_ExtraRows = parameter & 0x0f;
                    break;
                case 0xf:
                    if (parameter == 0)
                        effects.m_Stops = true;
                    else if (parameter <= SpeedLimit)
                    {
                        ioPlayed.m_Speed = parameter;
                        ioPlayed.m_SpeedChannel = channel;
                    }
                    break;
                default:
                    break;
                }
            }
            ReadLoops(inModule, pattern, ioState, effects);
            return effects;
        }

        // Marks the latest row of the current visit of inPosition that plays pattern row inRow as
        // the start of a run, so that the body of a pattern loop is a run of its own.
        void MarkLoopStart(std::vector<ModSongPath::PlayedRow>& ioRows, int inPosition, int inRow)
        {
            for (auto played = ioRows.rbegin(); played != ioRows.rend() && played->m_Position == inPosition; ++played)
            {
                if (played->m_Row == inRow)
                {
                    played->m_StartsRun = true;
                    return;
                }
            }
        }
    }

    ModSongPath::ModSongPath(const ModModule& inModule)
    {
        Follow(inModule);
        if (m_Ending == Ending::TooLong)
            return;
        const auto runs = std::count_if(m_Rows.begin(), m_Rows.end(), [](const PlayedRow& inRow) { return inRow.m_StartsRun; });
        if (runs > RunLimit)
            m_Ending = Ending::TooLong;
    }

    void ModSongPath::Follow(const ModModule& inModule)
    {
        const int length = inModule.GetSongLength();
        if (length == 0)
            return;

        PlayState state;
        int runs = 0;
        std::map<std::uint64_t, int> seen;
        bool afterLoopEnd = false;
        while (true)
        {
            const std::uint64_t key = Key(inModule, state);
            const auto found = seen.find(key);
            if (found != seen.end())
            {
                m_Ending = Ending::Loops;
                m_LoopRow = found->second;
                m_Rows[static_cast<std::size_t>(m_LoopRow)].m_StartsRun = true;
                return;
            }
            seen.emplace(key, static_cast<int>(m_Rows.size()));

            PlayedRow played;
            played.m_Position = state.m_Position;
            played.m_Row = state.m_Row;
            played.m_StartsRun = m_Rows.empty() || afterLoopEnd || m_Rows.back().m_Position != state.m_Position || m_Rows.back().m_Row + 1 != state.m_Row;
            if (played.m_StartsRun && ++runs > RunLimit)
            {
                m_Ending = Ending::TooLong;
                return;
            }

            const RowEffects effects = ReadRow(inModule, state, played);
            afterLoopEnd = effects.m_EndsLoop;
            m_Rows.push_back(played);
            if (effects.m_Stops)
            {
                m_Ending = Ending::Stops;
                return;
            }

            // A loop that repeats goes before a jump or break on its row, which acts once the loop
            // is done. A delayed row that loops, jumps or breaks moves on by one row more while it
            // is delayed, into the next position from row 63.
            const bool loops = effects.m_LoopTo >= 0;
            if (loops)
                state.m_Row = effects.m_LoopTo;
            else if (effects.m_Jumps)
            {
                const int position = effects.m_JumpPosition >= 0 ? effects.m_JumpPosition : state.m_Position + 1;
                state.m_Position = position < length ? position : 0;
                state.m_Row = effects.m_BreakRow;
            }
            const bool movesOnce = played.m_ExtraRows == 0 && (loops || effects.m_Jumps);
            if (!movesOnce && ++state.m_Row == ModModule::RowCount)
            {
                state.m_Row = 0;
                state.m_Position = state.m_Position + 1 < length ? state.m_Position + 1 : 0;
            }
            if (loops && state.m_Position == played.m_Position)
                MarkLoopStart(m_Rows, state.m_Position, state.m_Row);
        }
    }
}
