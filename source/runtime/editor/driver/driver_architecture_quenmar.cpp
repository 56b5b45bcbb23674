/*
 * Writes the three-byte patterns of an empty sequence and an empty order list, and loads play
 * markers into the driver's per-track variables. The marker path needs driver information whose
 * common and music data blocks were parsed.
 */
#include "runtime/editor/driver/driver_architecture_quenmar.h"

#include "runtime/editor/driver/driver_info.h"
#include "runtime/emulation/cpumemory.h"
#include "utils/assertion.h"

namespace Editor
{
    namespace
    {
        // Taking the array by reference keeps its length in the type, so sizeof gives 3 and not
        // the size of a pointer. The caller must hold the memory lock.
        void WriteThreeBytes(Emulation::CPUMemory* inCPUMemory, unsigned short inAddress, const unsigned char (&inBytes)[3])
        {
            QMR_ASSERT(inCPUMemory != nullptr);
            QMR_ASSERT(inCPUMemory->IsLocked());
            inCPUMemory->SetData(inAddress, inBytes, sizeof(inBytes));
        }
    }

    void DriverArchitectureQuenmar::SetEmptySequence(Emulation::CPUMemory* inCPUMemory, unsigned short inAddress)
    {
        // One blank row: duration 0, no note, end of sequence.
        WriteThreeBytes(inCPUMemory, inAddress, { 0x80, 0x00, 0x7F });
    }

    void DriverArchitectureQuenmar::SetEmptyOrderList(Emulation::CPUMemory* inCPUMemory, unsigned short inAddress)
    {
        // No transposition, sequence 0, end of list.
        WriteThreeBytes(inCPUMemory, inAddress, { 0xA0, 0x00, 0xFF });
    }

    void DriverArchitectureQuenmar::PostInitSetPlaybackIndices(std::vector<PlayMarkerInfo>& inPlayMarkerInfos, Emulation::CPUMemory& inCPUMemory, const DriverInfo& inDriverInfo)
    {
        const DriverInfo::DriverCommon& common = inDriverInfo.GetDriverCommon();
        // Markers for another number of tracks are ignored as a whole, so no variable is changed.
        if (inPlayMarkerInfos.size() != inDriverInfo.GetMusicData().m_TrackCount)
            return;

        for (unsigned int track = 0; track < inPlayMarkerInfos.size(); ++track)
        {
            const unsigned char* bytes = inPlayMarkerInfos[track].m_Bytes;
            // Each variable is a table indexed by track: with a table at $1000, track 2 is written
            // to $1002.
            const auto write = [&](unsigned short inTableAddress, unsigned char inValue) {
                inCPUMemory[static_cast<unsigned short>(inTableAddress + track)] = inValue;
            };
            write(common.m_OrderListIndexAddress, bytes[0]);
            write(common.m_SequenceCursorAddress, bytes[3]);
            write(common.m_TickCounterAddress, bytes[5]);
            write(common.m_SequenceIndexAddress, bytes[1]);
            write(common.m_TrackVariableAddresses[0], bytes[2]);
            write(common.m_TrackVariableAddresses[1], bytes[4]);
            write(common.m_TrackStateAddress, bytes[7]);
            // The third variable is written only when bit 7 is set: $85 is stored whole, flag
            // included, while $05 leaves the driver's own value in place.
            if ((bytes[6] & 0x80) != 0)
                write(common.m_TrackVariableAddresses[2], bytes[6]);
        }
    }
}
