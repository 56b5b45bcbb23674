/*
 * Copies a fixed stretch of emulated memory to and from plain buffers of m_DataSize bytes.
 * ReadSource brackets its copy with the lock, while WriteSource only asserts that it is held,
 * which lets a caller write several sources under one lock.
 */
#include "runtime/editor/datasources/datasource_emulation_memory.h"

#include "runtime/emulation/cpumemory.h"
#include "utils/assertion.h"

namespace Editor
{
    // Reads nothing: the buffer stays zeroed until a pull fills it.
    DataSourceEmulationMemory::DataSourceEmulationMemory(Emulation::CPUMemory* inCPUMemory, unsigned short inSourceAddress, int inDataSize)
        : DataSourceMemory(inDataSize)
        , m_CPUMemory(inCPUMemory)
        , m_SourceAddress(inSourceAddress)
    {
    }

    void DataSourceEmulationMemory::ReadSource(unsigned char* outBuffer) const
    {
        QMR_ASSERT(m_CPUMemory != nullptr);
        QMR_ASSERT(outBuffer != nullptr);
        m_CPUMemory->Lock();
        m_CPUMemory->GetData(m_SourceAddress, outBuffer, static_cast<unsigned int>(m_DataSize));
        m_CPUMemory->Unlock();
    }

    void DataSourceEmulationMemory::WriteSource(const unsigned char* inBuffer) const
    {
        QMR_ASSERT(m_CPUMemory != nullptr);
        QMR_ASSERT(m_CPUMemory->IsLocked());
        QMR_ASSERT(inBuffer != nullptr);
        m_CPUMemory->SetData(m_SourceAddress, inBuffer, static_cast<unsigned int>(m_DataSize));
    }
}
