#pragma once

// A C64 program file (PRG) held as a 64 KiB image indexed by C64 address, with a sequential
// reader and a writer that may grow the image at its end.
#include "runtime/emulation/imemoryrandomreadaccess.h"

#include <memory>
#include <string>
#include <vector>

namespace Utility
{
    class C64File final : public Emulation::IMemoryRandomReadAccess
    {
    public:
        static std::shared_ptr<C64File> CreateFromPRGData(const void* inData, unsigned int inDataSize);
        static std::shared_ptr<C64File> CreateFromData(unsigned short inTopAddress, const void* inData, unsigned short inDataSize);

        ~C64File();

        C64File(const C64File&) = delete;
        C64File& operator=(const C64File&) = delete;

        unsigned short GetTopAddress() const { return m_TopAddress; }
        unsigned short GetBottomAddress() const { return m_BottomAddress; }

        const unsigned char* GetData() const;
        int GetDataSize() const;

        int GetPRGDataSize() const;
        // The image as a PRG file in a new buffer of GetPRGDataSize() bytes, released by the caller with delete[].
        unsigned char* GetDataCopyAsPRG() const;

        void MoveBottomAddress(unsigned short inBottomAddress);

        // Whether an address lies in [top, bottom).
        bool IsInside(unsigned int inAddress) const;

        unsigned char& operator[](int inAddress);
        const unsigned char& operator[](int inAddress) const override;
        unsigned char GetByte(unsigned int inAddress) const override;
        unsigned short GetWord(unsigned int inAddress) const override;
        void GetData(unsigned int inAddress, void* inDestinationBuffer, unsigned int inDestinationBufferByteCount) const override;

    private:
        C64File();

        unsigned short m_TopAddress = 0;
        unsigned short m_BottomAddress = 0;
        std::unique_ptr<unsigned char[]> m_Data;
    };

    // Reads bytes, words, runs and zero-terminated texts from a file image up to an end address.
    // Every byte that is not readable (past the end address or outside the image) reads as 0.
    class C64FileReader
    {
    public:
        C64FileReader(const C64File& inFile, unsigned short inReadAddress);
        C64FileReader(const C64File& inFile, unsigned short inReadAddress, unsigned short inEndAddress);

        unsigned short GetReadAddress() const { return m_ReadAddress; }

        // A read address that has wrapped past $FFFF counts as past the end for good, so an
        // overlong read can never come round to look readable again.
        bool IsAtReadableAddress() const { return !m_HasWrapped && m_ReadAddress < m_EndAddress; }
        bool IsAtEndAddress() const { return !m_HasWrapped && m_ReadAddress == m_EndAddress; }
        bool HasPassedEnd() const { return m_HasWrapped || m_ReadAddress > m_EndAddress; }

        unsigned char ReadByte();
        unsigned short ReadWord();
        std::vector<unsigned char> ReadBytes(unsigned int inCount);
        std::string ReadNullTerminatedString();

    private:
        unsigned char ByteAt(unsigned short inAddress) const;
        unsigned int FindTextEnd() const;
        void Advance(unsigned int inByteCount);

        const C64File& m_File;
        unsigned short m_ReadAddress;
        unsigned short m_EndAddress;
        bool m_HasWrapped = false;
    };

    // Writes bytes and words to a file image; with permission it appends at the image's bottom.
    class C64FileWriter
    {
    public:
        C64FileWriter(C64File& inFile, unsigned short inWriteAddress, bool inMayExtendFileSize);

        unsigned short GetWriteAddress() const { return m_Address; }

        bool WriteByte(unsigned char inValue);
        bool WriteWord(unsigned short inValue);
        bool WriteBytes(const unsigned char* inData, unsigned short inCount);
        bool WriteBytes(const std::vector<unsigned char>& inData);

    private:
        void PrepareWrite(unsigned int inByteCount);

        C64File& m_File;
        bool m_MayExtendFileSize;
        unsigned short m_Address;
    };
}
