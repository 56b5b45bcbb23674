/*
 * Walks a byte vector from front to back with one position that all reads share, so values must be
 * read in the order they were written. Numbers go through a single template and texts are copied
 * as they are; both check the remaining bytes first and advance only on success.
 */
#pragma once

// Reads little-endian values from an auxiliary data payload; a read that would go past the
// payload's end fails and leaves its output untouched.
#include <string>
#include <vector>

namespace Editor
{
    class PayloadReader
    {
    public:
        explicit PayloadReader(const std::vector<unsigned char>& inPayload)
            : m_Payload(inPayload)
        {
        }

        bool ReadByte(unsigned char& outValue) { return ReadLittleEndian(1, outValue); }
        bool ReadWord(unsigned short& outValue) { return ReadLittleEndian(2, outValue); }
        bool ReadInt32(int& outValue)
        {
            unsigned int value = 0;
            if (!ReadLittleEndian(4, value))
                return false;
            outValue = static_cast<int>(value);
            return true;
        }

        bool ReadText(unsigned int inLength, std::string& outText)
        {
            if (!HasBytes(inLength))
                return false;
            outText.assign(m_Payload.begin() + m_Position, m_Payload.begin() + m_Position + inLength);
            m_Position += inLength;
            return true;
        }

    private:
        // The subtraction cannot wrap, because the position moves only after this check and so
        // never passes the payload's size.
        bool HasBytes(unsigned int inCount) const { return m_Payload.size() - m_Position >= inCount; }

        template<typename VALUE_TYPE>
        bool ReadLittleEndian(unsigned int inByteCount, VALUE_TYPE& outValue)
        {
            if (!HasBytes(inByteCount))
                return false;
            unsigned int value = 0;
            for (unsigned int i = 0; i < inByteCount; ++i)
                value |= static_cast<unsigned int>(m_Payload[m_Position + i]) << (8 * i);
            m_Position += inByteCount;
            outValue = static_cast<VALUE_TYPE>(value);
            return true;
        }

        // Held by reference, so the payload must outlive the reader and keep its size while it is
        // read.
        const std::vector<unsigned char>& m_Payload;
        size_t m_Position = 0;
    };
}
