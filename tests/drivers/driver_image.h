#pragma once

// A PRG file held as bytes addressed by C64 address, for tests that inspect the driver file.
#include <cstdint>
#include <string>
#include <vector>

namespace DriverTest
{
    class DriverImage
    {
    public:
        static DriverImage FromFile(const std::string& inPath);
        static DriverImage FromPRGBytes(const std::vector<std::uint8_t>& inBytes);

        bool IsEmpty() const { return m_Data.empty(); }
        std::uint16_t GetTopAddress() const { return m_TopAddress; }
        // First address past the image.
        std::uint32_t GetEndAddress() const { return m_TopAddress + static_cast<std::uint32_t>(m_Data.size()); }
        bool Contains(std::uint32_t inAddress, std::uint32_t inSize) const;

        // Bytes outside the image read as 0.
        std::uint8_t Byte(std::uint32_t inAddress) const;
        std::uint16_t Word(std::uint32_t inAddress) const;
        std::vector<std::uint8_t> Bytes(std::uint32_t inAddress, std::uint32_t inSize) const;

    private:
        std::uint16_t m_TopAddress = 0;
        std::vector<std::uint8_t> m_Data;
    };

    std::vector<std::uint8_t> ReadFileBytes(const std::string& inPath);
}
