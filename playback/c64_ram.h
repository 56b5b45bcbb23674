#pragma once

// Flat 64 KiB of C64 RAM for the test CPU: no ROM, no I/O chips, except that every write to
// $D400-$D418 is also kept as the SID register state the program has produced.
#include <array>
#include <cstdint>
#include <vector>

#include "playback/sid_registers.h"

namespace Playback
{
    class C64Ram
    {
    public:
        std::uint8_t Read(std::uint16_t inAddress) const { return m_Bytes[inAddress]; }

        void Write(std::uint16_t inAddress, std::uint8_t inValue)
        {
            m_Bytes[inAddress] = inValue;
            const unsigned sidRegister = static_cast<unsigned>(inAddress - SidBaseAddress);
            if (sidRegister < SidRegisterCount)
                m_Sid.m_Bytes[sidRegister] = inValue;
        }

        // Copies bytes from inAddress on, wrapping at the top of memory like the address bus.
        void Load(std::uint16_t inAddress, const std::vector<std::uint8_t>& inBytes)
        {
            std::uint16_t address = inAddress;
            for (std::uint8_t value : inBytes)
                m_Bytes[address++] = value;
        }

        const SidRegisters& GetSidRegisters() const { return m_Sid; }

    private:
        std::array<std::uint8_t, 0x10000> m_Bytes{};
        SidRegisters m_Sid;
    };
}
