/*
 * Owns a zero-initialised byte buffer whose size is set at construction, and replaces its contents
 * only as a whole.
 */
#include "runtime/editor/datasources/datasource_memory.h"

#include "utils/assertion.h"

#include <cstring>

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

    void DataSourceMemory::ReplaceData(const unsigned char* inBytes, int inByteCount)
    {
        QMR_ASSERT(inByteCount >= 0 && inByteCount <= m_DataSize);
        // Without the clearing, the tail of longer earlier contents would remain behind shorter
        // new ones.
        std::memset(m_Data.get(), 0, m_DataSize);
        if (inByteCount > 0)
            std::memcpy(m_Data.get(), inBytes, inByteCount);
    }
}
