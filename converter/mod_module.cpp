#include "converter/mod_module.h"

#include <algorithm>
#include <cstring>

#include "utils/assertion.h"

namespace Converter
{
    namespace
    {
        constexpr unsigned int MaxPeriod = 0x0fff;
        constexpr unsigned int MaxSampleNumber = 31;

        // One octave of finetune-0 periods, eight times the usual 856 to 453, so that seven
        // right shifts reach the eight octaves below.
        constexpr unsigned int BasePeriods[12] = { 6848, 6464, 6096, 5760, 5424, 5120, 4832, 4560, 4304, 4064, 3840, 3624 };

        constexpr unsigned int PeriodAt(int inPosition)
        {
            return BasePeriods[inPosition % 12] >> (inPosition / 12);
        }

        constexpr unsigned int DistanceTo(unsigned int inPeriod, int inPosition)
        {
            const unsigned int other = PeriodAt(inPosition);
            return inPeriod > other ? inPeriod - other : other - inPeriod;
        }

        // Note index of every 12-bit period, worked out by the compiler: the nearest note
        // position, the lower (longer) one on equal distances. The periods fall as the position
        // rises, so the nearest position only moves down as the period grows: one walk down the
        // positions serves all periods (few enough steps for every compiler's constant evaluation).
        constexpr std::array<unsigned char, MaxPeriod + 1> MakeNoteIndexTable()
        {
            std::array<unsigned char, MaxPeriod + 1> table = {};
            int best = ModModule::NotePositionCount - 1;
            for (unsigned int period = 1; period <= MaxPeriod; ++period)
            {
                while (best > 0 && DistanceTo(period, best - 1) <= DistanceTo(period, best))
                    --best;
                table[period] = static_cast<unsigned char>(best + 1);
            }
            return table;
        }

        constexpr std::array<unsigned char, MaxPeriod + 1> NoteIndexTable = MakeNoteIndexTable();
    }

    ModModule::ModModule(const unsigned char* inData, std::size_t inSize, bool inWithSampleData)
    {
        if (inSize < static_cast<std::size_t>(HeaderSize))
            return;

        std::memcpy(m_Header.data(), inData, HeaderSize);
        const unsigned char* orders = m_Header.data() + OrderTableOffset;
        m_PatternCount = *std::max_element(orders, orders + OrderTableSize) + 1;

        const std::size_t patternBytes = static_cast<std::size_t>(m_PatternCount) * PatternSize;
        if (inSize - HeaderSize < patternBytes)
            return;

        m_IsComplete = true;
        m_Cells.reserve(patternBytes / 4);
        for (const unsigned char* raw = inData + HeaderSize; raw < inData + HeaderSize + patternBytes; raw += 4)
            m_Cells.push_back(DecodeCell(raw));
        ReadSamples(inData, inSize, HeaderSize + patternBytes, inWithSampleData);
    }

    // The sample data follows the patterns, sample 1 first, each as long as its header says.
    // Lengths and loops are stored in words; a loop of one word or less means no loop, and a
    // loop reaching past the data is cut at its end.
    void ModModule::ReadSamples(const unsigned char* inData, std::size_t inSize, std::size_t inOffset, bool inWithData)
    {
        for (int index = 0; index < SampleCount; ++index)
        {
            const unsigned char* header = m_Header.data() + SampleHeadersOffset + index * SampleHeaderSize + SampleNameSize;
            const auto word = [header](int inAt) { return 2 * ((header[inAt] << 8) | header[inAt + 1]); };
            Sample& sample = m_Samples[index];
            sample.m_Length = word(0);
            sample.m_Finetune = (header[2] & 0x0f) < 8 ? (header[2] & 0x0f) : (header[2] & 0x0f) - 16;
            sample.m_Volume = std::min<int>(header[3], 64);
            const int loopStart = word(4);
            const int loopLength = word(6);
            if (loopLength > 2 && loopStart < sample.m_Length)
            {
                sample.m_LoopStart = loopStart;
                sample.m_LoopLength = std::min(loopLength, sample.m_Length - loopStart);
            }

            const std::size_t length = static_cast<std::size_t>(sample.m_Length);
            sample.m_IsPresent = inOffset <= inSize && inSize - inOffset >= length;
            if (sample.m_IsPresent && inWithData)
                sample.m_Data.assign(reinterpret_cast<const signed char*>(inData + inOffset), reinterpret_cast<const signed char*>(inData + inOffset + length));
            inOffset += length;
        }
    }

    int ModModule::GetSongLength() const
    {
        return std::min(GetStoredSongLength(), OrderTableSize);
    }

    int ModModule::GetOrderEntry(int inPosition) const
    {
        QMR_ASSERT(inPosition >= 0 && inPosition < OrderTableSize);
        return m_Header[OrderTableOffset + inPosition];
    }

    std::string ModModule::GetSampleName(int inSample) const
    {
        QMR_ASSERT(inSample >= 1 && inSample <= SampleCount);
        const unsigned char* name = m_Header.data() + SampleHeadersOffset + (inSample - 1) * SampleHeaderSize;
        return std::string(reinterpret_cast<const char*>(name), SampleNameSize);
    }

    const ModModule::Sample& ModModule::GetSample(int inSample) const
    {
        QMR_ASSERT(inSample >= 1 && inSample <= SampleCount);
        return m_Samples[inSample - 1];
    }

    ModModule::Cell ModModule::DecodeCell(const unsigned char* inRaw)
    {
        const unsigned int period = ((inRaw[0] & 0x0fu) << 8) | inRaw[1];
        const unsigned int sample = (inRaw[0] & 0xf0u) | (inRaw[2] >> 4);

        Cell cell;
        cell.m_Note = period == 0 ? 0 : NoteIndexFromPeriod(period);
        // A sample number past the 31 a module can hold is damage; it selects no sample.
        cell.m_Sample = static_cast<unsigned char>(sample <= MaxSampleNumber ? sample : 0);
        cell.m_Effect = inRaw[2] & 0x0f;
        cell.m_Parameter = inRaw[3];
        return cell;
    }

    unsigned char ModModule::NoteIndexFromPeriod(unsigned int inPeriod)
    {
        QMR_ASSERT(inPeriod != 0 && inPeriod <= MaxPeriod);
        return NoteIndexTable[inPeriod];
    }

    unsigned int ModModule::PeriodOfPosition(int inPosition)
    {
        QMR_ASSERT(inPosition >= 0 && inPosition < NotePositionCount);
        return PeriodAt(inPosition);
    }
}
