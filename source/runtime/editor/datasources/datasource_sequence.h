#pragma once

// One sequence of a track: the packed bytes of its slot in memory and, unpacked from them, one
// event per row. Owns the packed sequence format.
#include "runtime/editor/datasources/datasource_emulation_memory.h"

#include <array>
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
            std::array<unsigned char, MaxPackedSize> m_Data; // the packed bytes come first
            int m_DataLength;                                // bytes including the end marker, -1 when the pack failed
        };

        DataSourceSequence(Emulation::CPUMemory* inCPUMemory, const DriverInfo& inDriverInfo, const DriverState& inDriverState,
            unsigned char inSequenceIndex, unsigned short inSourceAddress, int inDataSize);

        // The reference holds until a later call reaches a higher row.
        Event& operator[](int inIndex);

        // The number of rows the slot unpacks to, until a length is set.
        unsigned int GetLength() { return m_LengthIsKnown ? m_Length : UnpackLength(); }
        void SetLength(unsigned int inLength);

        PackResult Pack();
        void SendPackedDataToBuffer(const PackResult& inPackResult);

        bool PushDataToSource() override;
        void PullDataFromSource() override;

    private:
        // Makes the rows before the given one reachable: unpacked from the slot while it has
        // events, blank past them.
        void ReachUpTo(unsigned int inEnd);
        // Unpacks the slot's next event and the rows it holds on for; false once there is none.
        bool UnpackNextEvent();
        bool UnpackEvent();
        // Unpacks the rest of the slot; its rows are the length.
        unsigned int UnpackLength();
        // Whether writing the buffer now would change durations at or before a playing track's position.
        bool WouldDisturbPlayback() const;

        const DriverInfo& m_DriverInfo;
        const DriverState& m_DriverState;
        unsigned char m_SequenceIndex;
        unsigned int m_Length = 0;
        // False while the length is the slot's own, known only once the slot is unpacked to its end.
        bool m_LengthIsKnown = false;
        // The events up to the highest row reached so far; the rows past them count as blank.
        // Most sequences use a few rows of their 1024, so rows never reached cost no memory.
        std::vector<Event> m_Events;

        // The slot's bytes as last pulled, unpacked only as far as rows are reached: a load that
        // only replaces a sequence never unpacks what it held. Kept apart from the buffer, which a
        // packed sequence replaces.
        std::array<unsigned char, 0x100> m_Slot = {};
        unsigned int m_SlotSize = 0;
        unsigned int m_UnpackIndex = 0;
        unsigned int m_UnpackDuration = 0;
        bool m_UnpackEnded = false;
    };
}
