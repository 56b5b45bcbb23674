/*
 * Unpacks a packed sequence into one event per row, on demand, and packs edited rows again. A pull
 * copies the slot and forgets the rows; indexing, GetLength and SetLength then unpack as far as
 * they need. Pack produces bytes, SendPackedDataToBuffer places them in the buffer, and
 * PushDataToSource writes them under the caller's lock, or declines while that would upset
 * playback. The unpack position and the last duration persist between calls, so events are decoded
 * strictly in slot order.
 */
#include "runtime/editor/datasources/datasource_sequence.h"

#include "runtime/editor/datasources/packed_bytes.h"
#include "runtime/editor/driver/driver_info.h"
#include "runtime/editor/driver/driver_state.h"
#include "runtime/emulation/cpumemory.h"
#include "utils/assertion.h"

#include <algorithm>
#include <cstring>

namespace Editor
{
    namespace
    {
        constexpr unsigned char NoInstrument = 0x80;
        constexpr unsigned char TiedNote = 0x90;
        constexpr unsigned char FirstInstrument = 0xA0;
        constexpr unsigned char NoCommand = 0x80;
        constexpr unsigned char FirstCommand = 0xC0;
        constexpr unsigned char Silence = 0x00;
        constexpr unsigned char NoteGoesOn = 0x7E;
        constexpr unsigned char EndMarker = 0x7F;
        constexpr unsigned char DurationFlag = 0x80;
        constexpr unsigned char TieFlag = 0x10;
        constexpr unsigned int MaxDuration = 15;

        constexpr DataSourceSequence::Event BlankEvent { NoInstrument, NoCommand, Silence };

        // A row that only lets the event before it go on: the note holds, or silence stays.
        DataSourceSequence::Event ContinuationOf(unsigned char inNote)
        {
            return { NoInstrument, NoCommand, inNote == Silence ? Silence : NoteGoesOn };
        }

        bool IsSameEvent(const DataSourceSequence::Event& inA, const DataSourceSequence::Event& inB)
        {
            return inA.m_Instrument == inB.m_Instrument && inA.m_Command == inB.m_Command && inA.m_Note == inB.m_Note;
        }

        // Covers plain durations, 0x80 to 0x8F, and tied ones, 0x90 to 0x9F.
        bool IsDurationByte(unsigned char inValue)
        {
            return inValue >= 0x80 && inValue <= 0x9F;
        }
    }

    DataSourceSequence::DataSourceSequence(Emulation::CPUMemory* inCPUMemory, const DriverInfo& inDriverInfo, const DriverState& inDriverState,
        unsigned char inSequenceIndex, unsigned short inSourceAddress, int inDataSize)
        : DataSourceEmulationMemory(inCPUMemory, inSourceAddress, inDataSize)
        , m_DriverInfo(inDriverInfo)
        , m_DriverState(inDriverState)
        , m_SequenceIndex(inSequenceIndex)
    {
        PullDataFromSource();
    }

    DataSourceSequence::Event& DataSourceSequence::operator[](int inIndex)
    {
        QMR_ASSERT(inIndex >= 0);
        QMR_ASSERT(inIndex < static_cast<int>(MaxEventCount));
        // May grow the vector and move its events, so the reference is taken only afterwards.
        ReachUpTo(static_cast<unsigned int>(inIndex) + 1);
        return m_Events[inIndex];
    }

    unsigned int DataSourceSequence::UnpackLength()
    {
        while (UnpackNextEvent())
        {
        }
        return m_Length;
    }

    void DataSourceSequence::SetLength(unsigned int inLength)
    {
        QMR_ASSERT(inLength <= MaxEventCount);
        // Rows are made to exist first because Pack reads every row below m_Length directly.
        // Marking the length as known keeps later unpacking from replacing it.
        ReachUpTo(inLength);
        m_Length = inLength;
        m_LengthIsKnown = true;
    }

    void DataSourceSequence::ReachUpTo(unsigned int inEnd)
    {
        // Rows are mostly reached one at a time, as events are appended.
        while (m_Events.size() < inEnd && UnpackNextEvent())
        {
        }
        // Reached with rows still lacking only after unpacking has ended, so blank rows never come
        // before rows of the slot.
        while (m_Events.size() < inEnd)
            m_Events.push_back(BlankEvent);
    }

    bool DataSourceSequence::UnpackNextEvent()
    {
        if (m_UnpackEnded)
            return false;
        if (UnpackEvent())
            return true;

        // The rows unpacked are the slot's length, unless a length was set meanwhile.
        m_UnpackEnded = true;
        if (!m_LengthIsKnown)
        {
            m_Length = static_cast<unsigned int>(m_Events.size());
            m_LengthIsKnown = true;
        }
        return false;
    }

    bool DataSourceSequence::UnpackEvent()
    {
        // The slot may hold anything a driver file brought along: unpacking ends at the end
        // marker, at the end of the readable bytes, at an event cut short or malformed, and once
        // the event array is full. Until it ends, the events hold exactly the rows unpacked.
        const auto next = [&](unsigned char& outValue) {
            if (m_UnpackIndex >= m_SlotSize)
                return false;
            outValue = m_Slot[m_UnpackIndex++];
            return true;
        };

        unsigned char value = 0;
        if (m_Events.size() >= MaxEventCount || !next(value) || value == EndMarker)
            return false;

        Event event = BlankEvent;
        // The tests run from the highest range down, as each part is optional but their order is
        // fixed: command, instrument, duration, note.
        if (value >= FirstCommand)
        {
            event.m_Command = value;
            if (!next(value))
                return false;
        }
        if (value >= FirstInstrument)
        {
            event.m_Instrument = value;
            if (!next(value))
                return false;
        }
        if (value >= DurationFlag)
        {
            // The duration stays in force for later events without a duration byte. A1 83 30 32 7F
            // gives note 30 with three continuation rows, then note 32 with three more: 8 rows in
            // all.
            m_UnpackDuration = value & 0x0F;
            // The tie takes the instrument's place, even when an instrument byte came just before.
            if ((value & TieFlag) != 0)
                event.m_Instrument = TiedNote;
            // Only a note may follow a duration. The event has not been added yet, so leaving here
            // drops it whole.
            if (!next(value) || value >= DurationFlag)
                return false;
        }
        event.m_Note = value;
        m_Events.push_back(event);

        // Keeps the rows within MaxEventCount: with 1020 rows and a duration of 15, the event
        // makes 1021 and only 3 continuation rows are added.
        const unsigned int rows = std::min(m_UnpackDuration, MaxEventCount - static_cast<unsigned int>(m_Events.size()));
        m_Events.insert(m_Events.end(), rows, ContinuationOf(event.m_Note));
        return true;
    }

    DataSourceSequence::PackResult DataSourceSequence::Pack()
    {
        const PackResult failed { {}, -1 };
        // GetLength also unpacks the rest of the slot if no length is known, so the loop below
        // finds all its rows in m_Events.
        if (GetLength() == 0)
            return failed;

        // Stops as soon as the packed bytes cannot fit with their end marker.
        PackedBytes<MaxPackedSize> packed;
        // No real duration equals -1, so the first event always writes its duration byte.
        int previousDuration = -1;
        for (unsigned int k = 0; k < m_Length && packed.GetSize() < MaxPackedSize;)
        {
            const Event& event = m_Events[k];
            const Event continuation = ContinuationOf(event.m_Note);
            unsigned int duration = 0;
            // A duration has four bits, so longer holds are split. A plain note 30 over 20 rows
            // packs as 8F 30 for 16 rows, then 83 7E for the other 4.
            while (duration < MaxDuration && k + 1 + duration < m_Length && IsSameEvent(m_Events[k + 1 + duration], continuation))
                ++duration;

            if (event.m_Command != NoCommand)
                packed.Append(event.m_Command);
            if (event.m_Instrument >= FirstInstrument)
                packed.Append(event.m_Instrument);
            // An unchanged duration is left out, as unpacking carries it on. A tied note needs the
            // byte every time because the tie flag lives in it and is not carried on.
            if (static_cast<int>(duration) != previousDuration || event.m_Instrument == TiedNote)
            {
                packed.Append(static_cast<unsigned char>(DurationFlag | duration | (event.m_Instrument == TiedNote ? TieFlag : 0)));
                previousDuration = static_cast<int>(duration);
            }
            packed.Append(event.m_Note);
            k += 1 + duration;
        }

        // The last note must leave room for the end marker.
        if (packed.GetSize() >= MaxPackedSize)
            return failed;
        packed.Append(EndMarker);
        return { packed.GetBytes(), packed.GetSize() };
    }

    void DataSourceSequence::SendPackedDataToBuffer(const PackResult& inPackResult)
    {
        QMR_ASSERT(inPackResult.m_DataLength > 0);
        QMR_ASSERT(inPackResult.m_DataLength <= m_DataSize);
        ReplaceData(inPackResult.m_Data.data(), inPackResult.m_DataLength);
    }

    bool DataSourceSequence::WouldDisturbPlayback() const
    {
        if (m_DriverState.GetPlayState() != DriverState::PlayState::Playing)
            return false;

        const DriverInfo::DriverCommon& common = m_DriverInfo.GetDriverCommon();
        const unsigned int trackCount = m_DriverInfo.GetMusicData().m_TrackCount;
        for (unsigned int track = 0; track < trackCount; ++track)
        {
            // These reads use live emulated memory, which is why PushDataToSource asserts the lock
            // before asking.
            const unsigned int cursor = m_CPUMemory->GetByte(static_cast<unsigned short>(common.m_SequenceCursorAddress + track));
            if (m_CPUMemory->GetByte(static_cast<unsigned short>(common.m_SequenceIndexAddress + track)) != m_SequenceIndex || cursor == 0)
                continue;

            for (int i = 0; i < m_DataSize; ++i)
            {
                const unsigned char newValue = m_Data[i];
                const unsigned char oldValue = m_CPUMemory->GetByte(m_SourceAddress + i);
                // Changed notes, commands and instruments pass; only a difference involving a
                // duration byte counts. The first one decides, since a cursor before it is before
                // all later ones too: with the difference at byte 6, cursor 4 permits the write
                // and cursor 6 does not.
                if ((IsDurationByte(newValue) || IsDurationByte(oldValue)) && newValue != oldValue)
                    return cursor >= static_cast<unsigned int>(i);
            }
            return false;
        }
        return false;
    }

    bool DataSourceSequence::PushDataToSource()
    {
        QMR_ASSERT(m_CPUMemory != nullptr);
        QMR_ASSERT(m_CPUMemory->IsLocked());
        QMR_ASSERT(m_Data != nullptr);
        // Declining leaves memory as it was and the buffer with its new bytes, so the same push
        // can be tried again later.
        if (WouldDisturbPlayback())
            return false;
        WriteSource(m_Data.get());
        return true;
    }

    void DataSourceSequence::PullDataFromSource()
    {
        QMR_ASSERT(m_Data != nullptr);
        ReadSource(m_Data.get());
        // Unpacking stops at this size, so neither a short slot nor one longer than the array is
        // read past its copied bytes.
        m_SlotSize = std::min(static_cast<unsigned int>(m_Slot.size()), static_cast<unsigned int>(m_DataSize));
        std::memcpy(m_Slot.data(), m_Data.get(), m_SlotSize);
        // Edits not yet packed are lost here, and references to events end.
        m_Events.clear();
        // The old m_Length remains but is not used until unpacking or SetLength replaces it.
        m_LengthIsKnown = false;
        m_UnpackIndex = 0;
        m_UnpackDuration = 0;
        m_UnpackEnded = false;
    }
}
