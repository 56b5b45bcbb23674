#include "converter/mod_song_path.h"

#include "converter/mod_module.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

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
        // consequence. Worked out once per pattern, for all its rows from the last one up: a row
        // answers for itself when it sets the start or leaves, else as the row after it.
        class LoopStartReplacement
        {
        public:
            explicit LoopStartReplacement(const ModModule& inModule)
                : m_Module(inModule)
                , m_Patterns(static_cast<std::size_t>(inModule.GetPatternCount()))
            {
            }

            bool IsReplaced(const PlayState& inState, int inChannel)
            {
                const int pattern = m_Module.GetOrderEntry(inState.m_Position);
                std::unique_ptr<Rows>& rows = m_Patterns[static_cast<std::size_t>(pattern)];
                if (rows == nullptr)
                    rows = Build(pattern);
                return (*rows)[static_cast<std::size_t>(inState.m_Row)][static_cast<std::size_t>(inChannel)];
            }

        private:
            // Per row and channel; the row past the last answers no.
            using Rows = std::array<std::array<bool, ModModule::ChannelCount>, ModModule::RowCount + 1>;

            std::unique_ptr<Rows> Build(int inPattern) const
            {
                auto rows = std::make_unique<Rows>();
                for (int row = ModModule::RowCount - 1; row >= 0; --row)
                {
                    bool leaves = false;
                    for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
                    {
                        const ModModule::Cell& cell = m_Module.GetCell(inPattern, row, channel);
                        leaves = leaves || cell.m_Effect == 0xb || cell.m_Effect == 0xd || IsLoopEnd(cell);
                    }
                    for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
                    {
                        const ModModule::Cell& own = m_Module.GetCell(inPattern, row, channel);
                        const bool sets = own.m_Effect == 0xe && own.m_Parameter == 0x60;
                        (*rows)[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)] =
                            sets || (!leaves && (*rows)[static_cast<std::size_t>(row) + 1][static_cast<std::size_t>(channel)]);
                    }
                }
                return rows;
            }

            const ModModule& m_Module;
            std::vector<std::unique_ptr<Rows>> m_Patterns;
        };

        std::uint64_t Key(LoopStartReplacement& ioReplacement, const PlayState& inState)
        {
            std::uint64_t key = static_cast<std::uint64_t>(inState.m_Position) << 6 | static_cast<std::uint64_t>(inState.m_Row);
            for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
            {
                const bool counts = inState.m_LoopCount[channel] != 0 || !ioReplacement.IsReplaced(inState, channel);
                const int loopStart = counts ? inState.m_LoopStart[channel] : 0;
                key = key << 10 | static_cast<std::uint64_t>(loopStart) << 4 | static_cast<std::uint64_t>(inState.m_LoopCount[channel]);
            }
            return key;
        }

        // The play states met so far, each with the index of the played row it began: an open
        // addressing table of keys, a flat array rather than a tree of nodes. A place in a
        // pattern can be met in many loop states, so the keys are hashed whole.
        class SeenStates
        {
        public:
            SeenStates()
                : m_Keys(FirstSize)
                , m_Rows(FirstSize)
            {
            }

            // The played row of the state with inKey, -1 when it has not been met.
            int Find(std::uint64_t inKey) const
            {
                for (std::size_t slot = Slot(inKey);; slot = (slot + 1) & (m_Keys.size() - 1))
                {
                    const int row = m_Rows[slot] - 1;
                    if (row < 0 || m_Keys[slot] == inKey)
                        return row;
                }
            }

            // Adds a state not met before, which begins played row inRow.
            void Add(std::uint64_t inKey, int inRow)
            {
                if (2 * (m_Count + 1) > m_Keys.size())
                    Grow();
                Place(inKey, inRow);
            }

        private:
            static constexpr std::size_t FirstSize = 1024;  // a power of two

            // A key's bits all mixed into the low ones (the place in the pattern lies in the high
            // bits, the loop states in the low ones).
            std::size_t Slot(std::uint64_t inKey) const
            {
                std::uint64_t mixed = (inKey ^ (inKey >> 30)) * 0xbf58476d1ce4e5b9ull;
                mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebull;
                return static_cast<std::size_t>(mixed ^ (mixed >> 31)) & (m_Keys.size() - 1);
            }

            void Place(std::uint64_t inKey, int inRow)
            {
                std::size_t slot = Slot(inKey);
                while (m_Rows[slot] != 0)
                    slot = (slot + 1) & (m_Keys.size() - 1);
                m_Keys[slot] = inKey;
                m_Rows[slot] = inRow + 1;
                ++m_Count;
            }

            void Grow()
            {
                std::vector<std::uint64_t> keys(2 * m_Keys.size());
                std::vector<int> rows(keys.size());
                keys.swap(m_Keys);
                rows.swap(m_Rows);
                m_Count = 0;
                for (std::size_t slot = 0; slot < keys.size(); ++slot)
                {
                    if (rows[slot] != 0)
                        Place(keys[slot], rows[slot] - 1);
                }
            }

            std::vector<std::uint64_t> m_Keys;
            std::vector<int> m_Rows;  // by slot: the played row plus one, 0 for a free slot
            std::size_t m_Count = 0;
        };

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
        SeenStates seen;
        LoopStartReplacement replacement(inModule);
        bool afterLoopEnd = false;
        while (true)
        {
            const std::uint64_t key = Key(replacement, state);
            const int found = seen.Find(key);
            if (found >= 0)
            {
                m_Ending = Ending::Loops;
                m_LoopRow = found;
                m_Rows[static_cast<std::size_t>(m_LoopRow)].m_StartsRun = true;
                return;
            }
            seen.Add(key, static_cast<int>(m_Rows.size()));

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
