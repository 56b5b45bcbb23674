#pragma once

// A C64 program file (PRG) held as its load address and the bytes from there on, read and
// written by C64 address, with a sequential reader and a writer that may grow the file at its end.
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
        // The bytes [top, top + size) of a memory image as a file.
        static std::shared_ptr<C64File> CreateFromMemory(const Emulation::IMemoryRandomReadAccess& inMemory, unsigned short inTopAddress, unsigned short inDataSize);

        ~C64File();

        C64File(const C64File&) = delete;
        C64File& operator=(const C64File&) = delete;

        unsigned short GetTopAddress() const { return m_TopAddress; }
        unsigned short GetBottomAddress() const { return m_BottomAddress; }

        const unsigned char* GetData() const;
        int GetDataSize() const;

        int GetPRGDataSize() const;
        // The file as a PRG: the load address, then the content; GetPRGDataSize() bytes.
        const unsigned char* GetPRGData() const;

        void MoveBottomAddress(unsigned short inBottomAddress);

        // Whether an address lies in [top, bottom).
        bool IsInside(unsigned int inAddress) const;

        unsigned char& operator[](int inAddress);
        const unsigned char& operator[](int inAddress) const override;
        unsigned char GetByte(unsigned int inAddress) const override;
        unsigned short GetWord(unsigned int inAddress) const override;
        void GetData(unsigned int inAddress, void* inDestinationBuffer, unsigned int inDestinationBufferByteCount) const override;

    private:
        explicit C64File(unsigned short inTopAddress);

        std::size_t IndexOf(unsigned int inAddress) const { return 2 + inAddress - m_TopAddress; }

        unsigned short m_TopAddress = 0;
        unsigned short m_BottomAddress = 0;
        // The load address, then the bytes from the top address up to the highest bottom address
        // the file has had: a lowered bottom address leaves the bytes above it as they were.
        std::vector<unsigned char> m_PRG;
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
        // Copies a run in one piece; the checks are those of writing it byte by byte.
        void WriteRun(const unsigned char* inData, unsigned int inCount);

        C64File& m_File;
        bool m_MayExtendFileSize;
        unsigned short m_Address;
    };
}
