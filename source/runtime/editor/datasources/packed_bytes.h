#pragma once

// The bytes of a sequence or an order list as its pack forms them, held in place; appends past
// the room are counted, so that a pack can tell by how much it does not fit.
#include <array>

namespace Editor
{
    template <int CAPACITY>
    class PackedBytes
    {
    public:
        void Append(unsigned char inValue)
        {
            if (m_Size < CAPACITY)
                m_Bytes[m_Size] = inValue;
            ++m_Size;
        }

        // The bytes appended, counting those past the room.
        int GetSize() const { return m_Size; }
        const std::array<unsigned char, CAPACITY>& GetBytes() const { return m_Bytes; }

    private:
        std::array<unsigned char, CAPACITY> m_Bytes = {};
        int m_Size = 0;
    };
}
