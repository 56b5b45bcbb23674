/*
 * Prepares the sequence slots of a driver in memory and wraps order lists and sequences in data
 * sources. All addresses come from one slot calculation, so the pointer tables, the emptied slots
 * and the sources agree on where a sequence lies. The two functions that write to memory run with
 * its lock held; the ones that create sources are called after it is released.
 */
#include "runtime/editor/screens/screen_edit_utils.h"

#include "runtime/editor/datasources/datasource_orderlist.h"
#include "runtime/editor/datasources/datasource_sequence.h"
#include "runtime/editor/driver/driver_info.h"
#include "runtime/editor/driver/driver_utils.h"
#include "runtime/editor/driver/idriver_architecture.h"
#include "runtime/emulation/cpumemory.h"
#include "utils/assertion.h"

namespace Editor
{
    namespace ScreenEditUtils
    {
        namespace
        {
            // Slots of one kind are contiguous and equal in size: a first slot at $1A00, a size of
            // $100 and index 3 give $1D00.
            unsigned short SlotAddress(unsigned short inFirstSlot, unsigned short inSlotSize, unsigned int inIndex)
            {
                return static_cast<unsigned short>(inFirstSlot + inIndex * inSlotSize);
            }
        }

        // An invalid driver description leaves memory untouched. Sequences named by the order
        // lists keep their data: if the highest is 5, emptying starts at slot 6, and unused slots
        // below 5 stay as they are. Slot 0 is never emptied, since the highest index is 0 even
        // when the lists name no sequence.
        void PrepareSequenceData(const DriverInfo& inDriverInfo, Emulation::CPUMemory& inCPUMemory)
        {
            QMR_ASSERT(inCPUMemory.IsLocked());
            if (!inDriverInfo.IsValid())
                return;

            const DriverInfo::MusicData& music = inDriverInfo.GetMusicData();
            const unsigned int highest = DriverUtils::GetHighestSequenceIndexUsed(inDriverInfo, inCPUMemory);
            IDriverArchitecture* architecture = inDriverInfo.GetDriverArchitecture();
            for (unsigned int sequence = highest + 1; sequence < music.m_SequenceCount; ++sequence)
                architecture->SetEmptySequence(&inCPUMemory, SlotAddress(music.m_Sequence00Address, music.m_SequenceSize, sequence));
        }

        // Rewrites the pointers of all slots, used ones included, so each sequence must already
        // lie in its own slot.
        void PrepareSequencePointers(const DriverInfo& inDriverInfo, Emulation::CPUMemory& inCPUMemory)
        {
            QMR_ASSERT(inCPUMemory.IsLocked());
            if (!inDriverInfo.IsValid())
                return;

            const DriverInfo::MusicData& music = inDriverInfo.GetMusicData();
            for (unsigned int sequence = 0; sequence < music.m_SequenceCount; ++sequence)
            {
                // The driver keeps low and high bytes in two separate tables, both indexed by
                // sequence: address $1D00 for sequence 3 puts $00 at low + 3 and $1D at high + 3.
                const unsigned short address = SlotAddress(music.m_Sequence00Address, music.m_SequenceSize, sequence);
                inCPUMemory[music.m_SequencePointersLowAddress + sequence] = static_cast<unsigned char>(address & 0xFF);
                inCPUMemory[music.m_SequencePointersHighAddress + sequence] = static_cast<unsigned char>(address >> 8);
            }
        }

        // Adds to the vector without clearing it, so a source's position equals its track index
        // only if the vector came in empty.
        void PrepareOrderListsDataSources(const DriverInfo& inDriverInfo, Emulation::CPUMemory& inCPUMemory,
            std::vector<std::shared_ptr<DataSourceOrderList>>& outOrderListDataSources)
        {
            const DriverInfo::MusicData& music = inDriverInfo.GetMusicData();
            for (unsigned int track = 0; track < music.m_TrackCount; ++track)
            {
                const unsigned short address = SlotAddress(music.m_OrderListTrack1Address, music.m_OrderListSize, track);
                outOrderListDataSources.push_back(std::make_shared<DataSourceOrderList>(&inCPUMemory, address, music.m_OrderListSize));
            }
        }

        // The index is not checked against the sequence count. It is handed on as a single byte
        // while the address uses its full value, so it must stay below 256.
        std::shared_ptr<DataSourceSequence> CreateSequenceDataSource(const DriverInfo& inDriverInfo, const DriverState& inDriverState,
            Emulation::CPUMemory& inCPUMemory, unsigned int inSequenceIndex)
        {
            const DriverInfo::MusicData& music = inDriverInfo.GetMusicData();
            const unsigned short address = SlotAddress(music.m_Sequence00Address, music.m_SequenceSize, inSequenceIndex);
            return std::make_shared<DataSourceSequence>(&inCPUMemory, inDriverInfo, inDriverState, static_cast<unsigned char>(inSequenceIndex),
                address, music.m_SequenceSize);
        }

        // Creates sources in index order for used and empty slots alike; starting from an empty
        // vector, position and sequence index match.
        void PrepareSequenceDataSources(const DriverInfo& inDriverInfo, const DriverState& inDriverState, Emulation::CPUMemory& inCPUMemory,
            std::vector<std::shared_ptr<DataSourceSequence>>& outSequenceDataSources)
        {
            const unsigned int count = inDriverInfo.GetMusicData().m_SequenceCount;
            for (unsigned int sequence = 0; sequence < count; ++sequence)
                outSequenceDataSources.push_back(CreateSequenceDataSource(inDriverInfo, inDriverState, inCPUMemory, sequence));
        }
    }
}
