/*
 * Implements a byte image guarded by a platform mutex and a flag that mirrors it. Callers lock,
 * access bytes, words or blocks, then unlock; the accessors check the flag but do not lock by
 * themselves. A bad address or an access without the lock stops the program through the
 * assertions.
 */
#include "runtime/emulation/cpumemory.h"

#include "foundation/platform/imutex.h"
#include "foundation/platform/iplatform.h"
#include "utils/assertion.h"

#include <cstring>

namespace Emulation
{
    // The new array is uninitialised, so the constructor clears it; until then no byte may be
    // read.
    CPUMemory::CPUMemory(unsigned int inSize, Foundation::IPlatform* inPlatform)
        : m_nSize(inSize)
        , m_Memory(new unsigned char[inSize])
    {
        QMR_ASSERT(inPlatform != nullptr);
        m_Mutex = inPlatform->CreateMutex();
        QMR_ASSERT(m_Mutex != nullptr);
        Clear();
    }

    CPUMemory::~CPUMemory() = default;

    // The flag is set only once the mutex is owned, so a waiting thread does not change it.
    void CPUMemory::Lock()
    {
        m_Mutex->Lock();
        m_IsLocked = true;
    }

    void CPUMemory::Unlock()
    {
        // Cleared while the mutex is still held; done after the release, it could wipe out the
        // flag of the next owner.
        m_IsLocked = false;
        m_Mutex->Unlock();
    }

    // Tells that some thread holds the lock, not that the caller does.
    bool CPUMemory::IsLocked() const
    {
        return m_IsLocked;
    }

    void CPUMemory::Clear()
    {
        QMR_ASSERT(m_Memory != nullptr);
        std::memset(m_Memory.get(), 0, m_nSize);
    }

    const unsigned char& CPUMemory::operator[](int inAddress) const
    {
        QMR_ASSERT(inAddress >= 0);
        QMR_ASSERT(inAddress < static_cast<int>(m_nSize));
        QMR_ASSERT(m_IsLocked);
        return m_Memory[inAddress];
    }

    // The lock is checked when the reference is taken, not when it is written through, so keep the
    // lock until the reference is no longer used.
    unsigned char& CPUMemory::operator[](int inAddress)
    {
        QMR_ASSERT(inAddress >= 0);
        QMR_ASSERT(inAddress < static_cast<int>(m_nSize));
        QMR_ASSERT(m_IsLocked);
        return m_Memory[inAddress];
    }

    unsigned char CPUMemory::GetByte(unsigned int nAddress) const
    {
        QMR_ASSERT(m_Memory != nullptr);
        QMR_ASSERT(nAddress < m_nSize);
        QMR_ASSERT(m_IsLocked);
        return m_Memory[nAddress];
    }

    unsigned short CPUMemory::GetWord(unsigned int nAddress) const
    {
        QMR_ASSERT(m_Memory != nullptr);
        // Both bytes must lie inside. The test for a size above 0 keeps m_nSize - 1 from wrapping
        // to a huge value.
        QMR_ASSERT(m_nSize > 0 && nAddress < m_nSize - 1);
        QMR_ASSERT(m_IsLocked);
        return static_cast<unsigned short>(m_Memory[nAddress] | (m_Memory[nAddress + 1] << 8));
    }

    void CPUMemory::GetData(unsigned int inAddress, void* inDestinationBuffer, unsigned int inDestinationBufferByteCount) const
    {
        QMR_ASSERT(inDestinationBuffer != nullptr);
        QMR_ASSERT(m_Memory != nullptr);
        QMR_ASSERT(IsRangeInside(inAddress, inDestinationBufferByteCount));
        QMR_ASSERT(m_IsLocked);
        std::memcpy(inDestinationBuffer, &m_Memory[inAddress], inDestinationBufferByteCount);
    }

    void CPUMemory::SetData(unsigned int nAddress, const void* pSourceBuffer, unsigned int nSourceBufferByteCount)
    {
        QMR_ASSERT(pSourceBuffer != nullptr);
        QMR_ASSERT(m_Memory != nullptr);
        QMR_ASSERT(IsRangeInside(nAddress, nSourceBufferByteCount));
        QMR_ASSERT(m_IsLocked);
        std::memcpy(&m_Memory[nAddress], pSourceBuffer, nSourceBufferByteCount);
    }

    // The start must lie inside even for a count of 0. In an image of 65536 bytes, $FFFF with 1
    // byte passes and with 2 bytes fails.
    bool CPUMemory::IsRangeInside(unsigned int inAddress, unsigned int inByteCount) const
    {
        // Computed in 64 bits so that a huge count cannot wrap back inside.
        return inAddress < m_nSize && static_cast<unsigned long long>(inAddress) + inByteCount <= m_nSize;
    }
}
