#pragma once

// A table that lies in memory row by row, exactly as its working copy.
#include "runtime/editor/datasources/datasource_table.h"

namespace Editor
{
    class DataSourceTableRowMajor final : public DataSourceTable
    {
    public:
        DataSourceTableRowMajor(Emulation::CPUMemory* inCPUMemory, unsigned short inSourceAddress, int inRowCount, int inColumnCount);

        void PullDataFromSource() override;
        bool PushDataToSource() override;
    };
}
