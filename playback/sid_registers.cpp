/*
 * Formats a frame's registers as one line of address and value pairs in hex, with a single space
 * between them.
 */
#include "playback/sid_registers.h"

#include <cstdio>

namespace Playback
{
    std::string DescribeRegisters(const SidRegisters& inRegisters)
    {
        std::string text;
        for (std::size_t i = 0; i < SidRegisterCount; ++i)
        {
            // The longest entry, such as " $D418=0F", takes 9 characters and a terminator.
            char field[12];
            std::snprintf(field, sizeof(field), "%s$%04X=%02X", i == 0 ? "" : " ",
                          static_cast<unsigned>(SidBaseAddress + i), inRegisters.m_Bytes[i]);
            text += field;
        }
        return text;
    }
}
