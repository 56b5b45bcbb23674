#pragma once

// Puts the music data of a freshly loaded driver into a known state and creates its editable
// order list and sequence sources.
#include <memory>
#include <vector>

namespace Emulation
{
    class CPUMemory;
}

namespace Editor
{
    class DataSourceOrderList;
    class DataSourceSequence;
    class DriverInfo;
    class DriverState;

    namespace ScreenEditUtils
    {
        // Writes the empty sequence into every slot above the highest one the order lists use.
        // The caller holds the memory image's lock.
        void PrepareSequenceData(const DriverInfo& inDriverInfo, Emulation::CPUMemory& inCPUMemory);
        // Fills the driver's sequence pointer tables with the slot addresses. The caller holds the lock.
        void PrepareSequencePointers(const DriverInfo& inDriverInfo, Emulation::CPUMemory& inCPUMemory);
        // Appends one source per track; the caller must not hold the lock.
        void PrepareOrderListsDataSources(const DriverInfo& inDriverInfo, Emulation::CPUMemory& inCPUMemory,
            std::vector<std::shared_ptr<DataSourceOrderList>>& outOrderListDataSources);
        // The source of one sequence slot; the caller must not hold the lock.
        std::shared_ptr<DataSourceSequence> CreateSequenceDataSource(const DriverInfo& inDriverInfo, const DriverState& inDriverState,
            Emulation::CPUMemory& inCPUMemory, unsigned int inSequenceIndex);
        // Appends one source per sequence; the caller must not hold the lock.
        void PrepareSequenceDataSources(const DriverInfo& inDriverInfo, const DriverState& inDriverState, Emulation::CPUMemory& inCPUMemory,
            std::vector<std::shared_ptr<DataSourceSequence>>& outSequenceDataSources);
    }
}
