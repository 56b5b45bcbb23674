#pragma once

// A driver table of bytes in rows and columns; the working copy holds it row by row whatever
// its layout in memory.
#include "runtime/editor/datasources/datasource_emulation_memory.h"

namespace Editor
{
    class DataSourceTable : public DataSourceEmulationMemory
    {
    public:
        DataSourceTable(Emulation::CPUMemory* inCPUMemory, unsigned short inSourceAddress, int inRowCount, int inColumnCount);

        int GetRowCount() const { return m_RowCount; }
        int GetColumnCount() const { return m_ColumnCount; }

        unsigned char& operator[](int inIndex);

    protected:
        int m_RowCount;
        int m_ColumnCount;
    };
}
