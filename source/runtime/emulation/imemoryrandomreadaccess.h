#pragma once

// Read-only access by C64 address, shared by the memory image and the file image.
namespace Emulation
{
    class IMemoryRandomReadAccess
    {
    public:
        virtual const unsigned char& operator[](int inAddress) const = 0;
        virtual unsigned char GetByte(unsigned int inAddress) const = 0;
        virtual unsigned short GetWord(unsigned int inAddress) const = 0;
        virtual void GetData(unsigned int inAddress, void* inDestinationBuffer, unsigned int inDestinationBufferByteCount) const = 0;

    protected:
        // Never destroyed through this interface.
        ~IMemoryRandomReadAccess() = default;
    };
}
