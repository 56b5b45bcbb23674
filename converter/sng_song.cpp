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
        return inPosition <= m_Size && inCount <= m_Size - inPosition;
    }

    bool SngSong::ReadOrderLists(std::vector<SngBytes>& outLists)
    {
        if (!Holds(m_Position, 1))
            return false;

        const int list_count = m_Data[m_Position] * ChannelCount;
        std::vector<SngBytes> lists;
        lists.reserve(list_count);

        // Each list: length L, L entries, one restart byte.
        std::size_t position = m_Position + 1;
        for (int list = 0; list < list_count; ++list)
        {
            if (!Holds(position, 1))
                return false;
            const int length = m_Data[position];
            if (!Holds(position + 1, length + 1))
                return false;
            lists.push_back({ m_Data + position + 1, length });
            position += length + 2;
        }

        m_Position = position;
        outLists.swap(lists);
        return true;
    }

    bool SngSong::ReadInstruments(SngInstruments& outInstruments)
    {
        if (!Holds(m_Position, 1))
            return false;

        const int count = m_Data[m_Position];
        if (!Holds(m_Position + 1, static_cast<std::size_t>(count) * SngInstruments::RecordSize))
            return false;

        outInstruments = { count, m_Data + m_Position + 1 };
        m_Position += 1 + static_cast<std::size_t>(count) * SngInstruments::RecordSize;
        return true;
    }

    bool SngSong::ReadTable(SngTable& outTable)
    {
        if (!Holds(m_Position, 1))
            return false;

        const int row_count = m_Data[m_Position];
        if (!Holds(m_Position + 1, 2 * static_cast<std::size_t>(row_count)))
            return false;

        const unsigned char* left = m_Data + m_Position + 1;
        outTable = { row_count, left, left + row_count };
        m_Position += 1 + 2 * static_cast<std::size_t>(row_count);
        return true;
    }

    bool SngSong::ReadPatterns(std::vector<SngPattern>& outPatterns)
    {
        if (!Holds(m_Position, 1))
            return false;

        const int pattern_count = m_Data[m_Position];
        std::vector<SngPattern> patterns;
        patterns.reserve(pattern_count);

        std::size_t position = m_Position + 1;
        for (int pattern = 0; pattern < pattern_count; ++pattern)
        {
            if (!Holds(position, 1))
                return false;
            const int row_count = m_Data[position];
            const std::size_t size = static_cast<std::size_t>(row_count) * SngPattern::RowSize;
            if (!Holds(position + 1, size))
                return false;
            patterns.push_back({ row_count, m_Data + position + 1 });
            position += 1 + size;
        }

        m_Position = position;
        outPatterns.swap(patterns);
        return true;
    }
}
