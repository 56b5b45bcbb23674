#pragma once

// A 64 KiB memory image for tests with a helper that reads a run of bytes under the lock.
#include "runtime/emulation/cpumemory.h"
#include "support/test_platform.h"

#include <vector>

namespace TestSupport
{
    using Bytes = std::vector<unsigned char>;

    class TestMemory
    {
    public:
        TestMemory()
            : m_Memory(0x10000, &m_Platform)
        {
        }

        Emulation::CPUMemory& operator*() { return m_Memory; }
        Emulation::CPUMemory* operator->() { return &m_Memory; }
        Emulation::CPUMemory* Get() { return &m_Memory; }

        // Reads bytes with the image locked for the call; the image must not be locked already.
        std::vector<unsigned char> Read(unsigned int inAddress, unsigned int inCount)
        {
            std::vector<unsigned char> bytes(inCount);
            m_Memory.Lock();
            if (inCount > 0)
                m_Memory.GetData(inAddress, bytes.data(), inCount);
            m_Memory.Unlock();
            return bytes;
        }

        // Writes bytes with the image locked for the call; the image must not be locked already.
        void Write(unsigned int inAddress, const std::vector<unsigned char>& inBytes)
        {
            m_Memory.Lock();
            if (!inBytes.empty())
                m_Memory.SetData(inAddress, inBytes.data(), static_cast<unsigned int>(inBytes.size()));
            m_Memory.Unlock();
        }

    private:
        TestPlatform m_Platform;
        Emulation::CPUMemory m_Memory;
    };
}
