#pragma once

// Walks the sections of a GoatTracker 2 song buffer front to back, one section per call,
// and tells whether each section lies wholly within the buffer before anyone reads it.

#include <cstddef>
#include <vector>

namespace Converter
{
    // A stretch of the song buffer.
    struct SngBytes
    {
        int m_Size = 0;
        const unsigned char* m_Data = nullptr;

        unsigned char operator[](int inIndex) const { return m_Data[inIndex]; }
    };

    // The instrument records 1 to n, 25 bytes each.
    struct SngInstruments
    {
        static constexpr int RecordSize = 25;
        static constexpr int NameOffset = 9;
        static constexpr int NameSize = 16;

        int m_Count = 0;
        const unsigned char* m_Records = nullptr;

        // The record of instrument inNumber (1 to m_Count).
        const unsigned char* Record(int inNumber) const { return m_Records + (inNumber - 1) * RecordSize; }
    };

    // A two-column table whose rows are numbered from 1.
    struct SngTable
    {
        int m_RowCount = 0;
        const unsigned char* m_Left = nullptr;
        const unsigned char* m_Right = nullptr;

        unsigned char Left(int inRow) const { return m_Left[inRow - 1]; }
        unsigned char Right(int inRow) const { return m_Right[inRow - 1]; }
    };

    // One pattern: r rows of 4 bytes (note, instrument, command, parameter), the last the end row.
    struct SngPattern
    {
        static constexpr int RowSize = 4;

        int m_RowCount = 0;
        const unsigned char* m_Rows = nullptr;

        // The rows before the end row.
        int ConvertedRowCount() const { return m_RowCount > 1 ? m_RowCount - 1 : 0; }
        const unsigned char* Row(int inRow) const { return m_Rows + inRow * RowSize; }
    };

    class SngSong
    {
    public:
        static constexpr int ChannelCount = 3;

        SngSong(const unsigned char* inData, std::size_t inSize);

        // Each reader takes the next section in file order and returns false, reading nothing
        // and leaving the position where it was, when that section runs past the end.

        // The subtune count and the order lists of every subtune, channel after channel.
        bool ReadOrderLists(std::vector<SngBytes>& outLists);
        bool ReadInstruments(SngInstruments& outInstruments);
        // Called four times: wave, pulse, filter and speed table.
        bool ReadTable(SngTable& outTable);
        bool ReadPatterns(std::vector<SngPattern>& outPatterns);

    private:
        static constexpr std::size_t SubtuneCountOffset = 100;

        // Whether inCount bytes from inPosition lie within the buffer.
        bool Holds(std::size_t inPosition, std::size_t inCount) const;
        // Reads a count byte (times inCountFactor) and that many runs, each a length byte L and
        // L * inUnitSize + inTrailerSize bytes; a run is made from L and the bytes after its length byte.
        // Reads a count byte n and n * inUnitSize bytes after it.
        bool ReadBlock(int inUnitSize, int& outCount, const unsigned char*& outData);
        template <typename Run>
        bool ReadRuns(int inCountFactor, int inUnitSize, int inTrailerSize, std::vector<Run>& outRuns);

        const unsigned char* m_Data;
        std::size_t m_Size;
        std::size_t m_Position = SubtuneCountOffset;
    };
}
