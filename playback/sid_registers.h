#pragma once

// The 25 write registers of the SID ($D400-$D418) as one frame's state, with readers for the
// per-voice and filter fields that playback tests assert on.
#include <array>
#include <cstdint>
#include <string>

namespace Playback
{
    constexpr std::uint16_t SidBaseAddress = 0xD400;
    constexpr std::size_t SidRegisterCount = 25;

    struct SidRegisters
    {
        std::array<std::uint8_t, SidRegisterCount> m_Bytes{};

        bool operator==(const SidRegisters& inOther) const { return m_Bytes == inOther.m_Bytes; }
        bool operator!=(const SidRegisters& inOther) const { return !(*this == inOther); }

        std::uint8_t Voice(int inVoice, int inRegister) const { return m_Bytes[inVoice * 7 + inRegister]; }

        std::uint16_t Frequency(int inVoice) const { return static_cast<std::uint16_t>(Voice(inVoice, 0) | (Voice(inVoice, 1) << 8)); }
        // 12-bit pulse width; the upper nibble of the high register is not connected.
        std::uint16_t PulseWidth(int inVoice) const { return static_cast<std::uint16_t>(Voice(inVoice, 2) | ((Voice(inVoice, 3) & 0x0F) << 8)); }
        std::uint8_t Control(int inVoice) const { return Voice(inVoice, 4); }
        std::uint8_t AttackDecay(int inVoice) const { return Voice(inVoice, 5); }
        std::uint8_t SustainRelease(int inVoice) const { return Voice(inVoice, 6); }

        // 11-bit filter cutoff: $D416 holds bits 3-10, the low three bits of $D415 bits 0-2.
        std::uint16_t Cutoff() const { return static_cast<std::uint16_t>((m_Bytes[0x15] & 0x07) | (m_Bytes[0x16] << 3)); }
        std::uint8_t ResonanceRouting() const { return m_Bytes[0x17]; }
        std::uint8_t ModeVolume() const { return m_Bytes[0x18]; }
    };

    // "$D404=41 $D405=09 ..." for every register; used in failure messages.
    std::string DescribeRegisters(const SidRegisters& inRegisters);
}
