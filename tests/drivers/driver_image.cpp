/*
 * Turns a PRG file into an image addressed by C64 address. The first two bytes become the top
 * address and the rest the data; the readers go through Byte(), whose bounds check rests on
 * Contains().
 */
#include "drivers/driver_image.h"

#include <fstream>
#include <iterator>

namespace DriverTest
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::vector<std::uint8_t> ReadFileBytes(const std::string& inPath)
    {
        std::ifstream stream(inPath, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    DriverImage DriverImage::FromFile(const std::string& inPath)
    {
        return FromPRGBytes(ReadFileBytes(inPath));
    }

    // Fewer than two bytes hold no address, so the image stays empty at address 0. The bytes 0x00
    // 0x10 give 0x1000, low byte first.
    DriverImage DriverImage::FromPRGBytes(const std::vector<std::uint8_t>& inBytes)
    {
        DriverImage image;
        if (inBytes.size() < 2)
            return image;
        image.m_TopAddress = static_cast<std::uint16_t>(inBytes[0] | (inBytes[1] << 8));
        image.m_Data.assign(inBytes.begin() + 2, inBytes.end());
        return image;
    }

    bool DriverImage::Contains(std::uint32_t inAddress, std::uint32_t inSize) const
    {
        return inAddress >= m_TopAddress && inAddress + inSize <= GetEndAddress();
    }

    std::uint8_t DriverImage::Byte(std::uint32_t inAddress) const
    {
        // The check also keeps the subtraction from wrapping below the top address.
        return Contains(inAddress, 1) ? m_Data[inAddress - m_TopAddress] : 0;
    }

    std::uint16_t DriverImage::Word(std::uint32_t inAddress) const
    {
        return static_cast<std::uint16_t>(Byte(inAddress) | (Byte(inAddress + 1) << 8));
    }

    std::vector<std::uint8_t> DriverImage::Bytes(std::uint32_t inAddress, std::uint32_t inSize) const
    {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < inSize; ++i)
            bytes.push_back(Byte(inAddress + i));
        return bytes;
    }
}
