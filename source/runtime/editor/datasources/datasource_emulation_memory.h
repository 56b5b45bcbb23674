#pragma once

// A byte-buffer data source over a stretch of the C64 memory image. Pulls lock the image by
// themselves; pushes require the caller to hold the lock.
#include "runtime/editor/datasources/datasource_memory.h"

namespace Emulation
{
    class CPUMemory;
}

namespace Editor
{
    class DataSourceEmulationMemory : public DataSourceMemory
    {
    public:
        DataSourceEmulationMemory(Emulation::CPUMemory* inCPUMemory, unsigned short inSourceAddress, int inDataSize);

        virtual void PullDataFromSource() = 0;

        unsigned short GetSourceAddress() const { return m_SourceAddress; }

    protected:
        // Copies the source stretch into a buffer, taking and releasing the lock.
        void ReadSource(unsigned char* outBuffer) const;
        // Copies a buffer to the source stretch; the caller holds the lock.
        void WriteSource(const unsigned char* inBuffer) const;

        Emulation::CPUMemory* m_CPUMemory;
        unsigned short m_SourceAddress;
    };
}
