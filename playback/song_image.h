#pragma once

// A song file (or driver) as a C64 program image, and the two player entry points that its
// DriverCommon descriptor block names.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Editor
{
    class DriverInfo;
}

namespace Playback
{
    struct SongImage
    {
        std::uint16_t m_LoadAddress = 0;
        std::vector<std::uint8_t> m_Bytes;  // from the load address on

        // A PRG: two bytes of load address, then the data; nothing for files of two bytes or
        // less, and nothing when the data would run past $FFFF.
        static std::optional<SongImage> FromPrg(const std::vector<std::uint8_t>& inPrg);
        static std::optional<SongImage> FromPrgFile(const std::string& inPath);
    };

    struct DriverEntryPoints
    {
        std::uint16_t m_InitAddress = 0;    // DriverCommon word 0
        std::uint16_t m_UpdateAddress = 0;  // DriverCommon word 2
    };

    // The image's driver description; null unless it describes a valid driver.
    std::unique_ptr<Editor::DriverInfo> ParseDriverInfo(const SongImage& inImage);

    // Init and update as the image's descriptor blocks give them; nothing unless the image
    // describes a valid driver.
    std::optional<DriverEntryPoints> ReadDriverEntryPoints(const SongImage& inImage);
}
