/*
 * Splits PRG bytes into load address and data, and has the editor's DriverInfo parse the result to
 * find the init and update addresses. Failure at any stage is passed on as an empty optional or a
 * null pointer, from FromPrg to FromPrgFile and from ParseDriverInfo to ReadDriverEntryPoints.
 */
#include "playback/song_image.h"

#include <fstream>
#include <iterator>

#include "runtime/editor/driver/driver_info.h"
#include "utils/c64file.h"

namespace Playback
{
    namespace
    {
        std::uint16_t WordAt(const std::vector<std::uint8_t>& inBytes, std::size_t inOffset)
        {
            // Low byte first: 00 10 gives 0x1000. The caller makes sure that two bytes are there.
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
        // The sum is formed in std::size_t, so it cannot wrap round at 16 bits and slip below the
        // limit.
        if (image.m_LoadAddress + image.m_Bytes.size() > 0xFFFF)
            return std::nullopt;
        return image;
    }

    std::optional<SongImage> SongImage::FromPrgFile(const std::string& inPath)
    {
        // Binary mode keeps line-end translation from altering the program bytes.
        std::ifstream file(inPath, std::ios::binary);
        if (!file)
            return std::nullopt;
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        return FromPrg(bytes);
    }

    std::unique_ptr<Editor::DriverInfo> ParseDriverInfo(const SongImage& inImage)
    {
        // An image from FromPrg holds fewer than 0x10000 bytes, so the cast of its size loses
        // nothing.
        const auto file = Utility::C64File::CreateFromData(inImage.m_LoadAddress, inImage.m_Bytes.data(),
                                                           static_cast<unsigned short>(inImage.m_Bytes.size()));
        auto info = std::make_unique<Editor::DriverInfo>();
        info->Parse(*file);
        if (!info->IsValid())
            return nullptr;
        return info;
    }

    std::optional<DriverEntryPoints> ReadDriverEntryPoints(const SongImage& inImage)
    {
        const std::unique_ptr<Editor::DriverInfo> info = ParseDriverInfo(inImage);
        if (!info)
            return std::nullopt;
        const Editor::DriverInfo::DriverCommon& common = info->GetDriverCommon();
        return DriverEntryPoints{common.m_InitAddress, common.m_UpdateAddress};
    }
}
