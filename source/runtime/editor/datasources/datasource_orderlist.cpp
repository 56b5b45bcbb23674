/*
 * Converts an order list between packed bytes and an array of entries. A pull reads the slot into
 * the buffer and unpacks it; callers then edit entries by index. Pack builds new bytes without
 * touching the buffer, SendPackedDataToBuffer puts them there, and PushDataToSource writes the
 * buffer to memory under the caller's lock. The loop target is an entry index in the array but a
 * byte position in the packed form, so both directions translate it.
 */
#include "runtime/editor/datasources/datasource_orderlist.h"

#include "runtime/editor/datasources/packed_bytes.h"
#include "utils/assertion.h"

#include <algorithm>

namespace Editor
{
    namespace
    {
        constexpr unsigned char NoTransposition = 0xA0;
        constexpr unsigned char PlainEnd = 0xFE;
        constexpr unsigned char LoopEnd = 0xFF;
        constexpr unsigned char FirstTransposition = 0x80;

        bool IsEnd(unsigned char inValue)
        {
            return inValue == PlainEnd || inValue == LoopEnd;
        }
    }

    DataSourceOrderList::DataSourceOrderList(Emulation::CPUMemory* inCPUMemory, unsigned short inSourceAddress, int inDataSize)
        : DataSourceEmulationMemory(inCPUMemory, inSourceAddress, inDataSize)
        , m_Events(new Entry[MaxEntryCount]())
    {
        // Entries are already allocated here, as Unpack writes into them. The virtual call reaches
        // this class's own version.
        PullDataFromSource();
    }

    DataSourceOrderList::Entry& DataSourceOrderList::operator[](int inIndex)
    {
        QMR_ASSERT(inIndex >= 0);
        QMR_ASSERT(inIndex < MaxEntryCount);
        QMR_ASSERT(m_Events != nullptr);
        return m_Events[inIndex];
    }

    bool DataSourceOrderList::CanIncreaseSize() const
    {
        return m_Length < static_cast<unsigned int>(MaxEntryCount);
    }

    void DataSourceOrderList::IncreaseSize()
    {
        QMR_ASSERT(CanIncreaseSize());
        // Only the count grows; the entry that comes into range keeps whatever the array held.
        ++m_Length;
    }

    void DataSourceOrderList::Unpack()
    {
        const int limit = std::min(0x100, m_DataSize);
        int endIndex = 0;
        unsigned int sequenceCount = 0;
        // Transposition bytes are skipped in the count because they take no entry of their own.
        while (endIndex < limit && !IsEnd(m_Data[endIndex]))
            sequenceCount += m_Data[endIndex++] < FirstTransposition ? 1 : 0;

        // Without an end marker in range, or with more sequences than fit, the length becomes 0
        // and no entry is written.
        if (endIndex >= limit || sequenceCount + 1 >= static_cast<unsigned int>(MaxEntryCount))
        {
            m_Length = 0;
            return;
        }
        m_Length = sequenceCount + 1;

        const unsigned char endValue = m_Data[endIndex];
        // A plain end, or a loop end with no byte after it, counts as a loop to position 0.
        const int loopPosition = endValue == LoopEnd && endIndex + 1 < m_DataSize ? m_Data[endIndex + 1] : 0;

        unsigned char transposition = 0x00;
        unsigned char loopEntry = 0;
        unsigned int count = 0;
        for (int i = 0; i < endIndex; ++i)
        {
            // With A0 01 02 AC 03 FF 03 the loop position is 3, where two entries have been made,
            // so the end entry gets index 2. Pack turns index 2 back into position 3.
            if (i == loopPosition)
                loopEntry = static_cast<unsigned char>(count);
            const unsigned char value = m_Data[i];
            if (value >= FirstTransposition)
                transposition = value;
            else
                m_Events[count++] = { transposition, value };
        }
        m_Events[count] = { endValue, loopEntry };
    }

    DataSourceOrderList::PackResult DataSourceOrderList::Pack() const
    {
        const PackResult failed { {}, 0 };
        // The end is found by its marker and not by m_Length, so edits must keep an end entry in
        // the array.
        const Entry* const end = std::find_if(m_Events.get(), m_Events.get() + MaxEntryCount, [](const Entry& inEntry) { return IsEnd(inEntry.m_Transposition); });
        if (end == m_Events.get() + MaxEntryCount)
            return failed;

        const int endIndex = static_cast<int>(end - m_Events.get());
        const int loopEntry = end->m_SequenceIndex;
        PackedBytes<MaxPackedSize> packed;
        unsigned char loopPosition = 0;
        unsigned char transposition = 0x00;
        for (int i = 0; i < endIndex; ++i)
        {
            const Entry& entry = m_Events[i];
            // The loop target always starts with its transposition, so a jump there finds it first.
            if (i == loopEntry || entry.m_Transposition != transposition)
            {
                // Recorded before the append, so that the position is that of the transposition
                // byte itself.
                if (i == loopEntry)
                    loopPosition = static_cast<unsigned char>(packed.GetSize());
                packed.Append(entry.m_Transposition);
                transposition = entry.m_Transposition;
            }
            packed.Append(entry.m_SequenceIndex);
        }
        packed.Append(end->m_Transposition);
        // A loop entry at or past the end falls back to position 0.
        if (end->m_Transposition == LoopEnd)
            packed.Append(loopEntry < endIndex ? loopPosition : 0);

        if (packed.GetSize() > MaxPackedSize)
            return failed;
        return { packed.GetBytes(), packed.GetSize() };
    }

    void DataSourceOrderList::SendPackedDataToBuffer(const PackResult& inPackResult)
    {
        QMR_ASSERT(inPackResult.m_DataLength > 0);
        QMR_ASSERT(inPackResult.m_DataLength <= m_DataSize);
        ReplaceData(inPackResult.m_Data.data(), inPackResult.m_DataLength);
    }

    bool DataSourceOrderList::PushDataToSource()
    {
        QMR_ASSERT(m_Data != nullptr);
        WriteSource(m_Data.get());
        return true;
    }

    void DataSourceOrderList::PullDataFromSource()
    {
        QMR_ASSERT(m_Data != nullptr);
        ReadSource(m_Data.get());
        // Gives the first entry a defined value in case Unpack rejects the slot; a successful
        // unpack overwrites it.
        m_Events[0] = { NoTransposition, 0x00 };
        Unpack();
    }
}
