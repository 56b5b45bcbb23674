#include "runtime/editor/datasources/datasource_memory.h"

#include "utils/assertion.h"

namespace Editor
{
    DataSourceMemory::DataSourceMemory(int inDataSize)
        : m_DataSize(inDataSize)
        , m_Data(new unsigned char[inDataSize > 0 ? inDataSize : 0]())
    {
        QMR_ASSERT(inDataSize >= 0);
    }

    int DataSourceMemory::GetSize() const
    {
        return m_DataSize;
    }
}
