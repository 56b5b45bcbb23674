#pragma once

// One sequence of a track: the packed bytes of its slot in memory and, unpacked from them, one
// event per row. Owns the packed sequence format.
#include "runtime/editor/datasources/datasource_emulation_memory.h"

#include <memory>
#include <vector>

namespace Editor
{
    class DriverInfo;
    class DriverState;

    class DataSourceSequence final : public DataSourceEmulationMemory
    {
    public:
        static constexpr unsigned int MaxEventCount = 1024;
        // The longest packed sequence, end marker included.
        static constexpr int MaxPackedSize = 255;

        struct Event
        {
            unsigned char m_Instrument; // 0x80 none, 0x90 tied note, 0xA0 + n instrument n
            unsigned char m_Command;    // 0x80 none, 0xC0 + n command n
            unsigned char m_Note;       // 0x00 silence, 0x01-0x6F note, 0x7E the note goes on
        };

        struct PackResult
        {
            std::shared_ptr<unsigned char[]> m_Data; // null when the pack failed
            int m_DataLength;                        // bytes including the end marker, -1 when the pack failed
        };

        DataSourceSequence(Emulation::CPUMemory* inCPUMemory, const DriverInfo& inDriverInfo, const DriverState& inDriverState,
            unsigned char inSequenceIndex, unsigned short inSourceAddress, int inDataSize);

        // The reference holds until a later call reaches a higher row.
        Event& operator[](int inIndex);

        unsigned int GetLength() const { return m_Length; }
        void SetLength(unsigned int inLength);

        PackResult Pack();
        void SendPackedDataToBuffer(const PackResult& inPackResult);

        bool PushDataToSource() override;
        void PullDataFromSource() override;

    private:
        // Makes the rows before the given one reachable, new ones blank.
        void ReachUpTo(unsigned int inEnd);
        void Unpack();
        // Whether writing the buffer now would change durations at or before a playing track's position.
        bool WouldDisturbPlayback() const;

        const DriverInfo& m_DriverInfo;
        const DriverState& m_DriverState;
        unsigned char m_SequenceIndex;
        unsigned int m_Length = 0;
        // The events up to the highest row reached so far; the rows past them count as blank.
        // Most sequences use a few rows of their 1024, so rows never reached cost no memory.
        std::vector<Event> m_Events;
    };
}
