/*
 * Splits a PRG file into its load address and the bytes behind it, and finds the driver's entry
 * points by walking the descriptor blocks at the start of those bytes. A block is an id, a size
 * and that many content bytes. Input that is cut short or breaks this form gives nothing.
 */
#include "support/playback/song_image.h"

#include <fstream>
#include <iterator>

namespace Playback
{
    namespace
    {
        constexpr std::uint16_t IdentifyingWord = 0x1337;
        constexpr std::uint8_t DriverCommonBlockID = 2;
        constexpr std::uint8_t EndBlockID = 0xFF;
        constexpr std::size_t DriverCommonSize = 40;

        std::uint16_t WordAt(const std::vector<std::uint8_t>& inBytes, std::size_t inOffset)
        {
            // Low byte first: $00 $10 is $1000. The caller has to make sure that both bytes exist.
            return static_cast<std::uint16_t>(inBytes[inOffset] | (inBytes[inOffset + 1] << 8));
        }
    }

    std::optional<SongImage> SongImage::FromPrg(const std::vector<std::uint8_t>& inPrg)
    {
        if (inPrg.size() <= 2)
            return std::nullopt;
        SongImage image;
        image.m_LoadAddress = WordAt(inPrg, 0);
        image.m_Bytes.assign(inPrg.begin() + 2, inPrg.end());
        // The address behind the last byte must fit 16 bits, so an image at $1000 may have at most
        // $EFFF bytes.
        if (image.m_LoadAddress + image.m_Bytes.size() > 0xFFFF)
            return std::nullopt;
        return image;
    }

    std::optional<SongImage> SongImage::FromPrgFile(const std::string& inPath)
    {
        std::ifstream file(inPath, std::ios::binary);
        if (!file)
            return std::nullopt;
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        return FromPrg(bytes);
    }

    std::optional<DriverEntryPoints> ReadDriverEntryPoints(const SongImage& inImage)
    {
        const std::vector<std::uint8_t>& bytes = inImage.m_Bytes;
        if (bytes.size() < 2 || WordAt(bytes, 0) != IdentifyingWord)
            return std::nullopt;

        std::optional<DriverEntryPoints> entryPoints;
        std::size_t offset = 2;
        while (offset < bytes.size())
        {
            const std::uint8_t id = bytes[offset];
            // The end block has no size byte, so it is recognised before one is read. Without an
            // earlier common block the result is still empty.
            if (id == EndBlockID)
                return entryPoints;
            if (offset + 1 >= bytes.size())
                return std::nullopt;
            const std::size_t size = bytes[offset + 1];
            const std::size_t content = offset + 2;
            if (content + size > bytes.size())
                return std::nullopt;
            if (id == DriverCommonBlockID)
            {
                // The exact size also guarantees that the words at 0 and 4 are inside the block.
                if (size != DriverCommonSize)
                    return std::nullopt;
                entryPoints = DriverEntryPoints{WordAt(bytes, content), WordAt(bytes, content + 4)};
            }
            offset = content + size;
        }
        // Bytes that run out before an end block are invalid, even when entry points were found.
        return std::nullopt;
    }
}
