/*
 * Splits a song buffer into order lists, instruments, tables and patterns without copying its
 * bytes. ReadRuns handles a series of length-prefixed runs and ReadBlock a single block, and the
 * public readers only choose the unit sizes. What they hand out points into the caller's buffer,
 * which must outlive it. m_Position moves on only after a section fits, so the readers must be
 * called in section order.
 */
#include "converter/sng_song.h"

namespace Converter
{
    SngSong::SngSong(const unsigned char* inData, std::size_t inSize)
        : m_Data(inData)
        , m_Size(inSize)
    {
    }

    bool SngSong::Holds(std::size_t inPosition, std::size_t inCount) const
    {
        // Subtracting instead of adding keeps the test from wrapping round on a huge count.
        return inPosition <= m_Size && inCount <= m_Size - inPosition;
    }

    template <typename Run>
    bool SngSong::ReadRuns(int inCountFactor, int inUnitSize, int inTrailerSize, std::vector<Run>& outRuns)
    {
        if (!Holds(m_Position, 1))
            return false;

        const int count = m_Data[m_Position] * inCountFactor;
        // The runs gather here first, so a failure halfway leaves outRuns as it was.
        std::vector<Run> runs;
        runs.reserve(count);

        std::size_t position = m_Position + 1;
        for (int run = 0; run < count; ++run)
        {
            if (!Holds(position, 1))
                return false;
            const int length = m_Data[position];
            // A pattern of 65 rows takes 65 * 4 = 260 bytes.
            const std::size_t size = static_cast<std::size_t>(length) * inUnitSize + inTrailerSize;
            if (!Holds(position + 1, size))
                return false;
            runs.push_back({ length, m_Data + position + 1 });
            position += 1 + size;
        }

        m_Position = position;
        outRuns.swap(runs);
        return true;
    }

    bool SngSong::ReadOrderLists(std::vector<SngBytes>& outLists)
    {
        // Each list: length L, L entries, one restart byte.
        return ReadRuns(ChannelCount, 1, 1, outLists);
    }

    bool SngSong::ReadBlock(int inUnitSize, int& outCount, const unsigned char*& outData)
    {
        if (!Holds(m_Position, 1))
            return false;

        const int count = m_Data[m_Position];
        const std::size_t size = static_cast<std::size_t>(count) * inUnitSize;
        if (!Holds(m_Position + 1, size))
            return false;

        outCount = count;
        outData = m_Data + m_Position + 1;
        m_Position += 1 + size;
        return true;
    }

    bool SngSong::ReadInstruments(SngInstruments& outInstruments)
    {
        return ReadBlock(SngInstruments::RecordSize, outInstruments.m_Count, outInstruments.m_Records);
    }

    bool SngSong::ReadTable(SngTable& outTable)
    {
        if (!ReadBlock(2, outTable.m_RowCount, outTable.m_Left))
            return false;
        // The right column starts after the whole left column.
        outTable.m_Right = outTable.m_Left + outTable.m_RowCount;
        return true;
    }

    bool SngSong::ReadPatterns(std::vector<SngPattern>& outPatterns)
    {
        return ReadRuns(1, SngPattern::RowSize, 0, outPatterns);
    }
}
