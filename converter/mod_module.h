#pragma once

// A four-channel MOD module decoded from its file bytes: header fields, the order table,
// sample names and every pattern cell as note index, sample, effect and parameter.
#include "utils/assertion.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace Converter
{
    class ModModule final
    {
    public:
        static constexpr int HeaderSize = 1084;
        static constexpr int PatternSize = 1024;
        static constexpr int RowCount = 64;
        static constexpr int ChannelCount = 4;
        static constexpr int SampleCount = 31;
        static constexpr int SampleNameSize = 22;
        static constexpr int OrderTableSize = 128;
        static constexpr int NotePositionCount = 96;

        struct Cell
        {
            unsigned char m_Note;       // 0: no note, else 1 to 96
            unsigned char m_Sample;     // 0: no sample, else 1 to 31
            unsigned char m_Effect;     // 0 to 15
            unsigned char m_Parameter;
        };

        // One sample: its header fields, in bytes, and its 8-bit signed data.
        struct Sample
        {
            int m_Length = 0;           // bytes, as the header says
            int m_Finetune = 0;         // -8 to 7
            int m_Volume = 0;           // 0 to 64
            int m_LoopStart = 0;        // bytes, within the data
            int m_LoopLength = 0;       // bytes within the data; 0 when the sample does not loop
            bool m_IsPresent = false;   // whether the file holds all of its data
            std::vector<signed char> m_Data;

            bool Loops() const { return m_LoopLength > 0; }
        };

        // Reads the header and, when the file holds all its patterns, decodes them. The sample
        // data is copied only when asked for: a conversion that keeps the fixed instruments has
        // no use for it.
        ModModule(const unsigned char* inData, std::size_t inSize, bool inWithSampleData = true);

        // Whether the file holds the whole header and every pattern the order table names.
        bool IsComplete() const { return m_IsComplete; }

        // The song length as stored, 0 to 255.
        int GetStoredSongLength() const { return m_Header[SongLengthOffset]; }
        // The number of order positions to convert: the stored length, at most the order table's size.
        int GetSongLength() const;
        // The largest entry of the whole order table, plus one.
        int GetPatternCount() const { return m_PatternCount; }
        int GetOrderEntry(int inPosition) const;
        // The 22 name bytes of sample 1 to 31, zero bytes included.
        std::string GetSampleName(int inSample) const;
        // Inline: the converter reads every cell several times.
        const Cell& GetCell(int inPattern, int inRow, int inChannel) const
        {
            QMR_ASSERT(inChannel >= 0 && inChannel < ChannelCount);
            return GetRow(inPattern, inRow)[inChannel];
        }
        // The cells of all channels of a row, channel 1 first.
        const Cell* GetRow(int inPattern, int inRow) const
        {
            QMR_ASSERT(m_IsComplete);
            QMR_ASSERT(inPattern >= 0 && inPattern < m_PatternCount);
            QMR_ASSERT(inRow >= 0 && inRow < RowCount);
            return &m_Cells[static_cast<std::size_t>((inPattern * RowCount + inRow) * ChannelCount)];
        }
        // Sample 1 to 31; its data is read when the module is complete and read with sample data.
        const Sample& GetSample(int inSample) const;

        static Cell DecodeCell(const unsigned char* inRaw);
        // The note index (1 to 96) whose period lies nearest to a non-zero 12-bit period.
        static unsigned char NoteIndexFromPeriod(unsigned int inPeriod);
        // The period of note position 0 to 95, finetune 0.
        static unsigned int PeriodOfPosition(int inPosition);

    private:
        static constexpr int SampleHeadersOffset = 20;
        static constexpr int SampleHeaderSize = 30;
        static constexpr int SongLengthOffset = 950;
        static constexpr int OrderTableOffset = 952;

        std::array<unsigned char, HeaderSize> m_Header = {};
        int m_PatternCount = 0;
        bool m_IsComplete = false;
        std::vector<Cell> m_Cells;
        std::array<Sample, SampleCount> m_Samples;

        void ReadSamples(const unsigned char* inData, std::size_t inSize, std::size_t inOffset, bool inWithData);
    };
}
