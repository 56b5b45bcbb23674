/*
 * Holds a C64 program file as one byte vector, the two-byte load address followed by the content,
 * and addresses it by C64 address. The content runs from the top address up to, but not including,
 * the bottom address. Readers walk the image forward and yield 0 for what they cannot read, while
 * writers overwrite it and may push the bottom address down. Malformed PRG data is refused with a
 * null pointer; misuse by the calling code stops the program through an assertion.
 */
#include "utils/c64file.h"

#include "utils/assertion.h"

#include <algorithm>
#include <cstring>

namespace Utility
{
    namespace
    {
        // The load address and the content up to $FFFF: room for every file, reserved at once
        // so that a growing file is never moved; pages never written are never touched.
        constexpr std::size_t LargestPRGSize = 2 + 0xFFFF;
    }

    // Starts with no content, top and bottom being equal. The load address is stored low byte
    // first, as PRG files have it: $1000 becomes 00 10.
    C64File::C64File(unsigned short inTopAddress)
        : m_TopAddress(inTopAddress)
        , m_BottomAddress(inTopAddress)
    {
        m_PRG.reserve(LargestPRGSize);
        m_PRG.push_back(static_cast<unsigned char>(inTopAddress & 0xFF));
        m_PRG.push_back(static_cast<unsigned char>(inTopAddress >> 8));
    }

    C64File::~C64File() = default;

    // The bytes 00 10 AA BB CC give a file with top $1000 and bottom $1003. Data of two bytes or
    // fewer has no content and yields null.
    std::shared_ptr<C64File> C64File::CreateFromPRGData(const void* inData, unsigned int inDataSize)
    {
        QMR_ASSERT(inData != nullptr);
        if (inDataSize <= 2)
            return nullptr;

        const unsigned char* bytes = static_cast<const unsigned char*>(inData);
        const unsigned int topAddress = bytes[0] | (bytes[1] << 8);
        const unsigned int contentSize = inDataSize - 2;

        // The content may not reach $FFFF; computed without wrapping so that an oversized file
        // can never fold back into a seemingly valid range.
        if (topAddress + contentSize > 0xFFFF)
            return nullptr;

        std::shared_ptr<C64File> file(new C64File(static_cast<unsigned short>(topAddress)));
        file->m_BottomAddress = static_cast<unsigned short>(topAddress + contentSize);
        file->m_PRG.insert(file->m_PRG.end(), bytes + 2, bytes + inDataSize);
        return file;
    }

    // Null data is accepted only with a size of 0. Unlike PRG data, a range that goes too far is
    // treated as a caller's error and asserts.
    std::shared_ptr<C64File> C64File::CreateFromData(unsigned short inTopAddress, const void* inData, unsigned short inDataSize)
    {
        QMR_ASSERT(inData != nullptr || inDataSize == 0);
        QMR_ASSERT(static_cast<unsigned int>(inTopAddress) + inDataSize <= 0xFFFF);

        std::shared_ptr<C64File> file(new C64File(inTopAddress));
        file->m_BottomAddress = static_cast<unsigned short>(inTopAddress + inDataSize);
        const unsigned char* bytes = static_cast<const unsigned char*>(inData);
        if (inDataSize > 0)
            file->m_PRG.insert(file->m_PRG.end(), bytes, bytes + inDataSize);
        return file;
    }

    // Copies the range, so later changes to the memory do not reach the file. When the source is a
    // CPUMemory, the caller must hold its lock.
    std::shared_ptr<C64File> C64File::CreateFromMemory(const Emulation::IMemoryRandomReadAccess& inMemory, unsigned short inTopAddress, unsigned short inDataSize)
    {
        QMR_ASSERT(static_cast<unsigned int>(inTopAddress) + inDataSize <= 0xFFFF);

        std::shared_ptr<C64File> file(new C64File(inTopAddress));
        file->m_BottomAddress = static_cast<unsigned short>(inTopAddress + inDataSize);
        // GetData writes straight into the vector, so its full size must exist first.
        file->m_PRG.resize(file->IndexOf(file->m_BottomAddress));
        // A CPUMemory rejects a start address outside its image even for 0 bytes, so an empty
        // range is not passed on.
        if (inDataSize > 0)
            inMemory.GetData(inTopAddress, file->m_PRG.data() + 2, inDataSize);
        return file;
    }

    const unsigned char* C64File::GetData() const
    {
        return m_PRG.data() + 2;
    }

    int C64File::GetDataSize() const
    {
        return static_cast<int>(m_BottomAddress) - static_cast<int>(m_TopAddress);
    }

    // Taken from the addresses rather than the vector's size, because the vector stays longer
    // after the bottom address has moved up.
    int C64File::GetPRGDataSize() const
    {
        return GetDataSize() + 2;
    }

    const unsigned char* C64File::GetPRGData() const
    {
        return m_PRG.data();
    }

    // Moving the bottom up only hides bytes; they stay in the vector and show again if it moves
    // back down. The content can never become empty this way.
    void C64File::MoveBottomAddress(unsigned short inBottomAddress)
    {
        QMR_ASSERT(inBottomAddress > m_TopAddress);
        m_BottomAddress = inBottomAddress;
        // Bytes the file has never held read as 0.
        if (m_PRG.size() < IndexOf(inBottomAddress))
            m_PRG.resize(IndexOf(inBottomAddress));
    }

    bool C64File::IsInside(unsigned int inAddress) const
    {
        return inAddress >= m_TopAddress && inAddress < m_BottomAddress;
    }

    // The sign is tested before the cast, which would turn a negative address into a large
    // positive one.
    unsigned char& C64File::operator[](int inAddress)
    {
        QMR_ASSERT(inAddress >= 0 && IsInside(static_cast<unsigned int>(inAddress)));
        return m_PRG[IndexOf(static_cast<unsigned int>(inAddress))];
    }

    const unsigned char& C64File::operator[](int inAddress) const
    {
        QMR_ASSERT(inAddress >= 0 && IsInside(static_cast<unsigned int>(inAddress)));
        return m_PRG[IndexOf(static_cast<unsigned int>(inAddress))];
    }

    unsigned char C64File::GetByte(unsigned int inAddress) const
    {
        QMR_ASSERT(IsInside(inAddress));
        return m_PRG[IndexOf(inAddress)];
    }

    unsigned short C64File::GetWord(unsigned int inAddress) const
    {
        // The high byte must be inside as well, so the last valid address is two below the bottom.
        QMR_ASSERT(inAddress >= m_TopAddress && inAddress + 1 < m_BottomAddress);
        const std::size_t index = IndexOf(inAddress);
        return static_cast<unsigned short>(m_PRG[index] | (m_PRG[index + 1] << 8));
    }

    void C64File::GetData(unsigned int inAddress, void* inDestinationBuffer, unsigned int inDestinationBufferByteCount) const
    {
        QMR_ASSERT(inDestinationBuffer != nullptr);
        // A count of 0 is valid even at the bottom address; the copy is skipped then because there
        // is no element to point to.
        QMR_ASSERT(inAddress >= m_TopAddress && static_cast<unsigned long long>(inAddress) + inDestinationBufferByteCount <= m_BottomAddress);
        if (inDestinationBufferByteCount > 0)
            std::memcpy(inDestinationBuffer, &m_PRG[IndexOf(inAddress)], inDestinationBufferByteCount);
    }

    C64FileReader::C64FileReader(const C64File& inFile, unsigned short inReadAddress)
        : C64FileReader(inFile, inReadAddress, inFile.GetBottomAddress())
    {
    }

    // The read address is free to lie outside the image, where bytes read as 0, but the end
    // address may not pass the bottom.
    C64FileReader::C64FileReader(const C64File& inFile, unsigned short inReadAddress, unsigned short inEndAddress)
        : m_File(inFile)
        , m_ReadAddress(inReadAddress)
        , m_EndAddress(inEndAddress)
    {
        QMR_ASSERT(inEndAddress <= inFile.GetBottomAddress());
    }

    unsigned char C64FileReader::ByteAt(unsigned short inAddress) const
    {
        return m_File.IsInside(inAddress) ? m_File[inAddress] : 0;
    }

    // Once set, the wrap flag stays set. Stepping 1 from $FFFF gives $10000, which is stored as
    // $0000; without the flag, an image at low addresses would be read from there.
    void C64FileReader::Advance(unsigned int inByteCount)
    {
        const unsigned int nextAddress = m_ReadAddress + inByteCount;
        m_HasWrapped = m_HasWrapped || nextAddress > 0xFFFF;
        m_ReadAddress = static_cast<unsigned short>(nextAddress);
    }

    // Advances even when nothing can be read, so the position of later fields does not depend on
    // whether earlier ones were present.
    unsigned char C64FileReader::ReadByte()
    {
        const unsigned char value = IsAtReadableAddress() ? ByteAt(m_ReadAddress) : 0;
        Advance(1);
        return value;
    }

    // Low byte first: 34 12 reads as $1234.
    unsigned short C64FileReader::ReadWord()
    {
        // Only the first byte is tested against the end address; the high byte may lie just past it.
        unsigned short value = 0;
        if (IsAtReadableAddress())
            value = static_cast<unsigned short>(ByteAt(m_ReadAddress) | (ByteAt(static_cast<unsigned short>(m_ReadAddress + 1)) << 8));
        Advance(2);
        return value;
    }

    std::vector<unsigned char> C64FileReader::ReadBytes(unsigned int inCount)
    {
        // The readable bytes of a run are one stretch: from the read address, or the image's top
        // when that is higher, up to the end address, never past a wrap beyond $FFFF.
        std::vector<unsigned char> bytes(inCount, 0);
        if (!m_HasWrapped)
        {
            // For an image with top $1000 and a reader at $0FFE, 4 bytes give first = $1000 and
            // end = $1002: two zeros, then the first two content bytes. No test against the bottom
            // is needed, since the constructor keeps the end address at or below it.
            const unsigned int first = std::max<unsigned int>(m_ReadAddress, m_File.GetTopAddress());
            const unsigned int end = std::min<unsigned int>(m_EndAddress, m_ReadAddress + inCount);
            if (first < end)
                m_File.GetData(first, bytes.data() + (first - m_ReadAddress), end - first);
        }
        Advance(inCount);
        return bytes;
    }

    // Returns the address of the terminating 0, or the bottom address if there is none. Outside
    // the image the byte at the read address already counts as the terminator.
    unsigned int C64FileReader::FindTextEnd() const
    {
        // Bytes outside the image read as 0, so the image's bottom ends an unterminated text.
        if (!m_File.IsInside(m_ReadAddress))
            return m_ReadAddress;
        const unsigned char* const text = &m_File[m_ReadAddress];
        const void* const terminator = std::memchr(text, 0, m_File.GetBottomAddress() - m_ReadAddress);
        if (terminator == nullptr)
            return m_File.GetBottomAddress();
        return m_ReadAddress + static_cast<unsigned int>(static_cast<const unsigned char*>(terminator) - text);
    }

    std::string C64FileReader::ReadNullTerminatedString()
    {
        // The terminator is searched in the whole image, past the end address if need be; the
        // text itself stops at the end address, the bytes past it reading as 0.
        const unsigned int textEnd = FindTextEnd();
        std::string text;
        const unsigned int readableEnd = std::min<unsigned int>(textEnd, m_EndAddress);
        // A text end above the read address also proves that the read address is inside the image,
        // which the indexing below asserts.
        if (!m_HasWrapped && m_ReadAddress < readableEnd)
        {
            const unsigned char* const bytes = &m_File[m_ReadAddress];
            text.assign(bytes, bytes + (readableEnd - m_ReadAddress));
            for (char& character : text)
            {
                const unsigned char value = static_cast<unsigned char>(character);
                // Codes 1 to 31 move up to the lower-case range: 08 05 0C 0C 0F becomes "hello".
                // Higher values stay as they are.
                if (value <= 31)
                    character = static_cast<char>(value + 0x60);
            }
        }
        // Skips the whole text and its terminator, even if the end address cut the text short:
        // five characters move the reader by 6.
        Advance(textEnd - m_ReadAddress + 1);
        return text;
    }

    C64FileWriter::C64FileWriter(C64File& inFile, unsigned short inWriteAddress, bool inMayExtendFileSize)
        : m_File(inFile)
        , m_MayExtendFileSize(inMayExtendFileSize)
        , m_Address(inWriteAddress)
    {
    }

    // Has to run before bytes are stored, since the file's index operator accepts only addresses
    // above the bottom limit it sets. A write may start at the bottom address but not beyond it,
    // so no gap can arise. The highest possible bottom is $FFFF, which makes $FFFE the last
    // writable address.
    void C64FileWriter::PrepareWrite(unsigned int inByteCount)
    {
        const unsigned int bottomAddress = m_File.GetBottomAddress();
        QMR_ASSERT(m_Address <= bottomAddress);
        QMR_ASSERT(m_MayExtendFileSize || m_Address != bottomAddress);
        QMR_ASSERT(m_Address + inByteCount <= 0xFFFF);
        if (m_Address + inByteCount >= bottomAddress)
            m_File.MoveBottomAddress(static_cast<unsigned short>(m_Address + inByteCount));
    }

    // The result is true whenever the call returns, because a write that is not allowed stops the
    // program instead.
    bool C64FileWriter::WriteByte(unsigned char inValue)
    {
        PrepareWrite(1);
        m_File[m_Address] = inValue;
        ++m_Address;
        return true;
    }

    bool C64FileWriter::WriteWord(unsigned short inValue)
    {
        PrepareWrite(2);
        m_File[m_Address] = static_cast<unsigned char>(inValue & 0xFF);
        m_File[m_Address + 1] = static_cast<unsigned char>(inValue >> 8);
        m_Address = static_cast<unsigned short>(m_Address + 2);
        return true;
    }

    bool C64FileWriter::WriteBytes(const unsigned char* inData, unsigned short inCount)
    {
        QMR_ASSERT(inData != nullptr);
        WriteRun(inData, inCount);
        return true;
    }

    bool C64FileWriter::WriteBytes(const std::vector<unsigned char>& inData)
    {
        WriteRun(inData.data(), static_cast<unsigned int>(inData.size()));
        return true;
    }

    // An empty run returns before any check: an empty vector may supply a null pointer, and a
    // writer at the bottom address without permission to extend would otherwise assert.
    void C64FileWriter::WriteRun(const unsigned char* inData, unsigned int inCount)
    {
        if (inCount == 0)
            return;
        // Byte by byte, a writer without permission to extend would stop at the bottom address.
        QMR_ASSERT(m_MayExtendFileSize || m_Address + inCount <= m_File.GetBottomAddress());
        PrepareWrite(inCount);
        // A single copy works because the content is contiguous in the vector and PrepareWrite has
        // already made room for the whole run.
        std::memcpy(&m_File[m_Address], inData, inCount);
        m_Address = static_cast<unsigned short>(m_Address + inCount);
    }
}
