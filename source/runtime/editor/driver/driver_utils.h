#pragma once

// Actions on C64 memory derived from a driver description: the highest sequence in use, the end
// of the music data, the interrupt routine of a song file and the data source of a table.
#include "runtime/editor/driver/driver_info.h"

#include <memory>

namespace Emulation
{
    class CPUMemory;
    class IMemoryRandomReadAccess;
}

namespace Utility
{
    class C64FileWriter;
}

namespace Editor
{
    class DataSourceTable;

    namespace DriverUtils
    {
        // Size of the interrupt routine that InsertIRQ writes; its handler starts 32 bytes in.
        constexpr unsigned short IRQRoutineSize = 58;

        unsigned char GetHighestSequenceIndexUsed(const DriverInfo& inDriverInfo, const Emulation::IMemoryRandomReadAccess& inMemory);
        unsigned short GetEndOfMusicDataAddress(const DriverInfo& inDriverInfo, const Emulation::IMemoryRandomReadAccess& inMemory);
        void InsertIRQ(const DriverInfo& inDriverInfo, Utility::C64FileWriter& inWriter);
        std::shared_ptr<DataSourceTable> CreateTableDataSource(const DriverInfo::TableDefinition& inTableDefinition, Emulation::CPUMemory* inCPUMemory);
    }
}
