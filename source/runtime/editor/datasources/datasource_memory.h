#pragma once

// A data source whose working copy is a byte buffer of fixed size.
#include "runtime/editor/datasources/idatasource.h"

#include <memory>

namespace Editor
{
    class DataSourceMemory : public IDataSource
    {
    public:
        explicit DataSourceMemory(int inDataSize);

        int GetSize() const override;

    protected:
        // The buffer becomes the given bytes followed by zeros.
        void ReplaceData(const unsigned char* inBytes, int inByteCount);

        int m_DataSize;
        std::unique_ptr<unsigned char[]> m_Data;
    };
}
