#pragma once

// A table that lies in memory column by column; its working copy is transposed to rows.
#include "runtime/editor/datasources/datasource_table.h"

#include <memory>

namespace Editor
{
    class DataSourceTableColumnMajor final : public DataSourceTable
    {
    public:
        DataSourceTableColumnMajor(Emulation::CPUMemory* inCPUMemory, unsigned short inSourceAddress, int inRowCount, int inColumnCount);

        void PullDataFromSource() override;
        bool PushDataToSource() override;

    private:
        std::unique_ptr<unsigned char[]> m_RawDataBuffer;
    };
}
