/*
 * Sizes a byte buffer to rows times columns and gives writable access to it by one flat index. A
 * change made this way touches only the buffer, not the emulated memory.
 */
#include "runtime/editor/datasources/datasource_table.h"

#include "utils/assertion.h"

namespace Editor
{
    DataSourceTable::DataSourceTable(Emulation::CPUMemory* inCPUMemory, unsigned short inSourceAddress, int inRowCount, int inColumnCount)
        : DataSourceEmulationMemory(inCPUMemory, inSourceAddress, inRowCount * inColumnCount)
        , m_RowCount(inRowCount)
        , m_ColumnCount(inColumnCount)
    {
    }

    unsigned char& DataSourceTable::operator[](int inIndex)
    {
        QMR_ASSERT(inIndex >= 0);
        QMR_ASSERT(inIndex < m_DataSize);
        return m_Data[inIndex];
    }
}
