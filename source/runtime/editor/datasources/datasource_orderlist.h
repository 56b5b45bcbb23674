#pragma once

// One track's order list: the packed bytes of its slot in memory and, unpacked from them, the
// list of sequences the track plays with their transpositions. Owns the packed order list format.
#include "runtime/editor/datasources/datasource_emulation_memory.h"

#include <array>
#include <memory>

namespace Editor
{
    class DataSourceOrderList final : public DataSourceEmulationMemory
    {
    public:
        static constexpr int MaxEntryCount = 256;
        // The longest packed order list.
        static constexpr int MaxPackedSize = 255;

        struct Entry
        {
            unsigned char m_Transposition; // 0xA0 + half steps; 0xFE or 0xFF in the end entry
            unsigned char m_SequenceIndex; // in the end entry: the entry index to loop back to
        };

        struct PackResult
        {
            std::array<unsigned char, MaxPackedSize> m_Data; // the packed bytes come first
            int m_DataLength;                                // 0 when the pack failed
        };

        DataSourceOrderList(Emulation::CPUMemory* inCPUMemory, unsigned short inSourceAddress, int inDataSize);

        Entry& operator[](int inIndex);

        unsigned int GetLength() const { return m_Length; }
        bool CanIncreaseSize() const;
        void IncreaseSize();

        PackResult Pack() const;
        void SendPackedDataToBuffer(const PackResult& inPackResult);

        bool PushDataToSource() override;
        void PullDataFromSource() override;

    private:
        void Unpack();

        unsigned int m_Length = 0;
        std::unique_ptr<Entry[]> m_Events;
    };
}
