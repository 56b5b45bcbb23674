#pragma once

// Wraps a song image as a PSID version 2 file: one song, PAL, called by the vertical blank,
// for either SID model or one of them, so that any SID player can play it.
#include <cstdint>
#include <string>
#include <vector>

#include "playback/song_image.h"

namespace Playback
{
    constexpr std::size_t PsidHeaderSize = 0x7C;

    // The SID model a PSID file asks for.
    enum class SidModel
    {
        Either,
        Mos6581,
        Mos8580
    };

    struct PsidTexts
    {
        std::string m_Name;      // each is cut to the header's 32 bytes
        std::string m_Author;
        std::string m_Released;
    };

    // Header with load address field 0, then the image's load address and bytes as the data.
    std::vector<std::uint8_t> MakePsid(const SongImage& inImage, std::uint16_t inInitAddress, std::uint16_t inPlayAddress,
                                       const PsidTexts& inTexts = {}, SidModel inModel = SidModel::Either);
}
