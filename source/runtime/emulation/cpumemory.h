#pragma once

// The 64 KiB image of C64 memory that holds the driver and the music data; every byte access
// except clearing requires the caller to hold its lock.
#include "runtime/emulation/imemoryrandomreadaccess.h"

#include <memory>

namespace Foundation
{
    class IMutex;
    class IPlatform;
}

namespace Emulation
{
    class CPUMemory final : public IMemoryRandomReadAccess
    {
    public:
        CPUMemory(unsigned int inSize, Foundation::IPlatform* inPlatform);
        ~CPUMemory();

        CPUMemory(const CPUMemory&) = delete;
        CPUMemory& operator=(const CPUMemory&) = delete;

        void Lock();
        void Unlock();
        bool IsLocked() const;

        void Clear();

        const unsigned char& operator[](int inAddress) const override;
        unsigned char& operator[](int inAddress);
        unsigned char GetByte(unsigned int nAddress) const override;
        unsigned short GetWord(unsigned int nAddress) const override;
        void GetData(unsigned int inAddress, void* inDestinationBuffer, unsigned int inDestinationBufferByteCount) const override;
        void SetData(unsigned int nAddress, const void* pSourceBuffer, unsigned int nSourceBufferByteCount);

    private:
        bool IsRangeInside(unsigned int inAddress, unsigned int inByteCount) const;

        std::shared_ptr<Foundation::IMutex> m_Mutex;
        bool m_IsLocked = false;
        unsigned int m_nSize;
        std::unique_ptr<unsigned char[]> m_Memory;
    };
}
