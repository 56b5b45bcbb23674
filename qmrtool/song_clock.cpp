/*
 * Simulates only the timing side of the driver: which row each track stands on and how many frames
 * that row lasts. One cursor per track steps through the song on a shared row count, while a
 * single tempo program supplies the row lengths. For each row the tempo commands are applied
 * first, then the row's start is recorded, then its length is added, and last the cursors move.
 * The walk goes on past the loop up to the frame limit, so row starts also exist for spans longer
 * than the song.
 */
#include "qmrtool/song_clock.h"

#include <algorithm>

#include "converter/song_values.h"
#include "qmrtool/song_file.h"

namespace QMRTool
{
    namespace
    {
        // A cell with this value is not a row length: it sends the tempo program back to its start
        // row.
        constexpr std::uint8_t TempoWrap = 0x7F;
        // Command bytes from here up select a row of the Commands table: 0xC5 means row 5. Lower
        // values are passed over.
        constexpr std::uint8_t FirstCommandByte = 0xC0;
        // {254, 0, s}: rows last s + 1 frames from this one on; {254, 1, r}: the tempo program
        // restarts at row r.
        constexpr std::uint8_t TempoHold = 0;

        // Where one track stands in its order list and sequences.
        class TrackCursor
        {
        public:
            TrackCursor(const SongFile& inSong, int inTrack) : m_Song(inSong), m_OrderList(inSong.GetOrderList(inTrack))
            {
                Enter();
                Settle();
            }

            bool HasEnded() const { return m_HasEnded; }
            const SequenceRow& Row() const { return (*m_Rows)[m_Row]; }

            void Advance()
            {
                // Most rows are followed by one of the same sequence.
                if (++m_Row < m_RowCount)
                    return;
                Settle();
            }

        private:
            // Looks up the rows of the entry it stands on once, not on every row.
            void Enter()
            {
                // Past the last entry there are no rows; the null pointer makes Settle decide
                // between looping and ending.
                m_Rows = m_Entry < m_OrderList.m_Entries.size() ? &m_Song.GetSequence(m_OrderList.m_Entries[m_Entry].m_Sequence) : nullptr;
                m_RowCount = m_Rows != nullptr ? m_Rows->size() : 0;
            }

            // Moves on to the next row that exists; a list whose every sequence is empty ends.
            void Settle()
            {
                // Counts entries left behind, the finished one included. From any entry a row is
                // found within as many steps as the list has entries, if there is one. Two empty
                // sequences that loop to entry 0 end the track at the fourth step, where it would
                // otherwise circle for ever.
                std::size_t emptyEntries = 0;
                while (!m_HasEnded && (m_Rows == nullptr || m_Row >= m_Rows->size()))
                {
                    if (m_Entry < m_OrderList.m_Entries.size())
                    {
                        ++m_Entry;
                        m_Row = 0;
                        if (++emptyEntries > m_OrderList.m_Entries.size() + 1)
                            m_HasEnded = true;
                        Enter();
                        continue;
                    }
                    // A loop entry beyond the list is treated as no loop. This also ends a track
                    // whose list is empty, since no index is below 0.
                    const bool canLoop = m_OrderList.m_Loops && static_cast<std::size_t>(m_OrderList.m_LoopEntry) < m_OrderList.m_Entries.size();
                    m_HasEnded = !canLoop;
                    m_Entry = canLoop ? static_cast<std::size_t>(m_OrderList.m_LoopEntry) : 0;
                    Enter();
                }
            }

            const SongFile& m_Song;
            const SongOrderList& m_OrderList;
            std::size_t m_Entry = 0;
            std::size_t m_Row = 0;
            const std::vector<SequenceRow>* m_Rows = nullptr;
            std::size_t m_RowCount = 0;
            bool m_HasEnded = false;
        };

        // The tempo program: frames per row from the Tempo table, changed by tempo commands.
        class TempoProgram
        {
        public:
            TempoProgram(const SongTable* inTempo, const SongTable* inInit)
                : m_Tempo(inTempo), m_Start(inInit != nullptr ? inInit->Cell(0, 0) : 0)
            {
                m_Next = Wrap(m_Start);
            }

            // Takes effect at once and lasts until a Restart. The value 0 is a valid hold of one
            // frame a row, which is why -1 stands for no hold.
            void Hold(std::uint8_t inValue) { m_Hold = inValue; }
            // Also moves the point that a later wrap mark returns to, not just the next row.
            void Restart(std::uint8_t inRow)
            {
                m_Hold = -1;
                m_Start = Wrap(inRow);
                m_Next = m_Start;
            }

            // Returns the length of one row and steps the program on. Cells 5, 3, 0x7F read from
            // row 0 give 6, 4, 6, 4 and so on. The result is at least 1, so the loop in SongClock
            // always moves forward.
            std::uint32_t NextRowFrames()
            {
                if (m_Hold >= 0)
                    return static_cast<std::uint32_t>(m_Hold) + 1;
                std::uint8_t value = Value(m_Next);
                if (value == TempoWrap)
                {
                    m_Next = m_Start;
                    value = Value(m_Next);
                }
                m_Next = Wrap(m_Next + 1);
                return static_cast<std::uint32_t>(value) + 1;
            }

        private:
            // Keeps the row inside the table, and gives 0 for a missing or empty one so that there
            // is no division by zero. Without a table Value gives 0 too, so each row lasts one
            // frame.
            int Wrap(int inRow) const { return m_Tempo == nullptr || m_Tempo->m_RowCount == 0 ? 0 : inRow % m_Tempo->m_RowCount; }
            std::uint8_t Value(int inRow) const { return m_Tempo == nullptr ? 0 : m_Tempo->Cell(inRow, 0); }

            const SongTable* m_Tempo;
            int m_Start;
            int m_Next = 0;
            int m_Hold = -1;
        };

        // The tempo commands on the rows the tracks stand on; the driver works through the tracks
        // from the last to the first.
        void ApplyTempoCommands(const std::vector<TrackCursor>& inTracks, const SongTable& inCommands, TempoProgram& ioTempo)
        {
            // When several tracks carry a tempo command on the same row, the lowest-numbered track
            // is handled last and decides: a hold on track 3 is undone by a restart on track 1.
            for (auto track = inTracks.rbegin(); track != inTracks.rend(); ++track)
            {
                if (track->HasEnded() || track->Row().m_Command < FirstCommandByte)
                    continue;
                const int row = track->Row().m_Command - FirstCommandByte;
                if (inCommands.Cell(row, 0) != QMR::CommandType::Tempo)
                    continue;
                if (inCommands.Cell(row, 1) == TempoHold)
                    ioTempo.Hold(inCommands.Cell(row, 2));
                else
                    ioTempo.Restart(inCommands.Cell(row, 2));
            }
        }
    }

    // Fills the row starts and finds the loop. The song is needed only during the call, as nothing
    // that points into it is kept.
    SongClock::SongClock(const SongFile& inSong, std::uint32_t inFrameLimit)
    {
        std::vector<TrackCursor> tracks;
        for (int track = 0; track < inSong.GetTrackCount(); ++track)
        {
            tracks.emplace_back(inSong, track);
            std::uint32_t rows = 0;
            // Counts a sequence each time the list plays it. With tracks of 64 and 96 rows the
            // loop row is 96, and the shorter track has gone on looping, or ended, by then.
            for (const OrderListEntry& entry : inSong.GetOrderList(track).m_Entries)
                rows += static_cast<std::uint32_t>(inSong.GetSequence(entry.m_Sequence).size());
            m_LoopRow = std::max(m_LoopRow, rows);
        }

        const SongTable* commands = inSong.FindTable(QMR::TableKind::Commands);
        TempoProgram tempo(inSong.FindTable(QMR::TableKind::Tempo), inSong.FindTable(QMR::TableKind::Init));
        std::uint32_t frame = 0;
        m_LoopFrame = inFrameLimit;
        m_IsLongerThanLimit = true;
        while (frame < inFrameLimit)
        {
            // The number of rows recorded so far is also the index of the row about to start, so
            // this holds once at most, at the frame where the loop row begins.
            if (m_RowStarts.size() == m_LoopRow)
            {
                m_LoopFrame = frame;
                m_IsLongerThanLimit = false;
            }
            // Must come before the row's length is taken, because a command already governs the
            // row it stands on.
            if (commands != nullptr)
                ApplyTempoCommands(tracks, *commands, tempo);
            m_RowStarts.push_back(frame);
            frame += tempo.NextRowFrames();
            for (TrackCursor& track : tracks)
            {
                if (!track.HasEnded())
                    track.Advance();
            }
        }
        // Reached when the first pass ends just at the limit or when its last row crosses it. With
        // a limit of 30075, an end at frame 30075 still fits, while 30078 is cut to 30075 and
        // marked as longer.
        if (m_RowStarts.size() == m_LoopRow)
        {
            m_LoopFrame = std::min(frame, inFrameLimit);
            m_IsLongerThanLimit = frame > inFrameLimit;
        }
    }
}
