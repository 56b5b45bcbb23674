/*
 * Moves a table between its column-by-column layout in emulated memory and the row-by-row working
 * copy, using a raw buffer of the same size as a stopover in both directions.
 */
#include "runtime/editor/datasources/datasource_table_column_major.h"

#include "runtime/emulation/cpumemory.h"
#include "utils/assertion.h"

namespace Editor
{
    DataSourceTableColumnMajor::DataSourceTableColumnMajor(Emulation::CPUMemory* inCPUMemory, unsigned short inSourceAddress, int inRowCount, int inColumnCount)
        : DataSourceTable(inCPUMemory, inSourceAddress, inRowCount, inColumnCount)
        , m_RawDataBuffer(new unsigned char[m_DataSize]())
    {
        // The raw buffer must exist by now, since the pull reads the source into it first.
        PullDataFromSource();
    }

    void DataSourceTableColumnMajor::PullDataFromSource()
    {
        QMR_ASSERT(m_RawDataBuffer != nullptr);
        ReadSource(m_RawDataBuffer.get());
        for (int row = 0; row < m_RowCount; ++row)
        {
            // With 3 rows and 2 columns, row 1, column 1 comes from raw byte 1 * 3 + 1 = 4 and
            // goes to working byte 1 * 2 + 1 = 3.
            for (int column = 0; column < m_ColumnCount; ++column)
                m_Data[row * m_ColumnCount + column] = m_RawDataBuffer[column * m_RowCount + row];
        }
    }

    bool DataSourceTableColumnMajor::PushDataToSource()
    {
        QMR_ASSERT(m_CPUMemory != nullptr);
        // The caller must already hold the memory lock; it is checked here, not taken.
        QMR_ASSERT(m_CPUMemory->IsLocked());
        QMR_ASSERT(m_RawDataBuffer != nullptr);
        for (int row = 0; row < m_RowCount; ++row)
        {
            for (int column = 0; column < m_ColumnCount; ++column)
                m_RawDataBuffer[column * m_RowCount + row] = m_Data[row * m_ColumnCount + column];
        }
        WriteSource(m_RawDataBuffer.get());
        return true;
    }
}
