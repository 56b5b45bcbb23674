/*
 * Copies a table between emulated memory and the working copy without rearranging it, since both
 * hold the bytes row by row; construction ends with a first pull.
 */
#include "runtime/editor/datasources/datasource_table_row_major.h"

namespace Editor
{
    DataSourceTableRowMajor::DataSourceTableRowMajor(Emulation::CPUMemory* inCPUMemory, unsigned short inSourceAddress, int inRowCount, int inColumnCount)
        : DataSourceTable(inCPUMemory, inSourceAddress, inRowCount, inColumnCount)
    {
        PullDataFromSource();
    }

    void DataSourceTableRowMajor::PullDataFromSource()
    {
        ReadSource(m_Data.get());
    }

    bool DataSourceTableRowMajor::PushDataToSource()
    {
        WriteSource(m_Data.get());
        return true;
    }
}
