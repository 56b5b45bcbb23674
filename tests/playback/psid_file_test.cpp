/*
 * Checks the PSID files that MakePsid wraps around a song image, first byte by byte against the
 * header layout and then by letting libsidplayfp parse the result. The byte tests pin offsets,
 * byte order, text padding and flags, while the library tests show that an independent reader
 * takes the same meaning from them. All of them share one four-byte image whose init and play
 * addresses each point at an RTS.
 */
#include <gtest/gtest.h>

#include <vector>

#include "playback/psid_file.h"

#include <sidplayfp/SidTune.h>
#include <sidplayfp/SidTuneInfo.h>

using namespace Playback;

namespace
{
    const SongImage TinyImage{0x0900, {0x37, 0x13, 0x60, 0x60}};

    TEST(PsidFile, HeaderOfVersionTwoForOnePalSong)
    {
        const std::vector<std::uint8_t> psid = MakePsid(TinyImage, 0x0902, 0x0903, {"Tiny", "Someone", "2026"});
        // A header of $7C = 124 bytes, the two-byte load address and the four bytes of the image.
        ASSERT_EQ(psid.size(), 124u + 2 + 4);

        const std::vector<std::uint8_t> fixedFields = {
            'P', 'S', 'I', 'D',
            0x00, 0x02,              // version
            0x00, 0x7C,              // data offset
            0x00, 0x00,              // load address: the data's first word
            0x09, 0x02,              // init
            0x09, 0x03,              // play
            0x00, 0x01,              // songs
            0x00, 0x01,              // start song
            0x00, 0x00, 0x00, 0x00,  // speed: vertical blank
        };
        // Header words are big-endian, so init $0902 is stored as 09 02. The load address in front
        // of the data is little-endian, so $0900 is stored there as 00 09.
        EXPECT_EQ(std::vector<std::uint8_t>(psid.begin(), psid.begin() + 0x16), fixedFields);
        // Reading the field as a C string relies on the zero padding after the text.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&psid[0x16])), "Tiny");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&psid[0x36])), "Someone");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&psid[0x56])), "2026");
        EXPECT_EQ(psid[0x76], 0x00);
        EXPECT_EQ(psid[0x77], 0x34);  // PAL, 6581 and 8580
        EXPECT_EQ(std::vector<std::uint8_t>(psid.begin() + 0x78, psid.begin() + 0x7C), std::vector<std::uint8_t>(4, 0));
        EXPECT_EQ(std::vector<std::uint8_t>(psid.begin() + 0x7C, psid.end()),
                  (std::vector<std::uint8_t>{0x00, 0x09, 0x37, 0x13, 0x60, 0x60}));
    }

    TEST(PsidFile, TextsAreCutToTheirFieldAndPaddedWithZeros)
    {
        const std::vector<std::uint8_t> psid = MakePsid(TinyImage, 0x0902, 0x0903, {std::string(40, 'n'), "", ""});
        // A text that fills its 32 bytes has no terminating zero, so the field is compared as
        // bytes and not as a string.
        EXPECT_EQ(std::vector<std::uint8_t>(psid.begin() + 0x16, psid.begin() + 0x36), std::vector<std::uint8_t>(32, 'n'));
        EXPECT_EQ(std::vector<std::uint8_t>(psid.begin() + 0x36, psid.begin() + 0x76), std::vector<std::uint8_t>(64, 0));
    }

    TEST(PsidFile, LibsidplayfpReadsTheHeaderAsWritten)
    {
        const std::vector<std::uint8_t> psid = MakePsid(TinyImage, 0x0902, 0x0903, {"Tiny", "", ""});
        SidTune tune(psid.data(), static_cast<std::uint_least32_t>(psid.size()));
        ASSERT_TRUE(tune.getStatus()) << tune.statusString();
        const SidTuneInfo* info = tune.getInfo();
        EXPECT_EQ(info->loadAddr(), 0x0900);
        EXPECT_EQ(info->initAddr(), 0x0902);
        EXPECT_EQ(info->playAddr(), 0x0903);
        EXPECT_EQ(info->songs(), 1u);
        EXPECT_EQ(info->startSong(), 1u);
        // The load address word in front of the data is not counted, which leaves the four image
        // bytes.
        EXPECT_EQ(info->c64dataLen(), 4u);
        EXPECT_EQ(info->clockSpeed(), SidTuneInfo::CLOCK_PAL);
        EXPECT_EQ(info->sidModel(0), SidTuneInfo::SIDMODEL_ANY);
        EXPECT_EQ(info->songSpeed(), static_cast<int>(SidTuneInfo::SPEED_VBI));
        EXPECT_STREQ(info->infoString(0), "Tiny");
    }

    // The PSID format keeps the model in bits 4-5 of the flags: 01 the 6581, 10 the 8580, 11 either.
    TEST(PsidFile, ModelFlagsAsLibsidplayfpReadsThem)
    {
        const struct
        {
            SidModel m_Model;
            std::uint8_t m_Flags;
            SidTuneInfo::model_t m_Read;
        } cases[] = {{SidModel::Either, 0x34, SidTuneInfo::SIDMODEL_ANY},
                     {SidModel::Mos6581, 0x14, SidTuneInfo::SIDMODEL_6581},
                     {SidModel::Mos8580, 0x24, SidTuneInfo::SIDMODEL_8580}};
        for (const auto& testCase : cases)
        {
            const std::vector<std::uint8_t> psid = MakePsid(TinyImage, 0x0902, 0x0903, {}, testCase.m_Model);
            // Bits 2-3 hold the clock, 01 for PAL, and add $04 to each value: $14 is 01 01 00 in
            // binary, $24 is 10 01 00 and $34 is 11 01 00.
            EXPECT_EQ(psid[0x77], testCase.m_Flags);
            SidTune tune(psid.data(), static_cast<std::uint_least32_t>(psid.size()));
            ASSERT_TRUE(tune.getStatus()) << tune.statusString();
            EXPECT_EQ(tune.getInfo()->sidModel(0), testCase.m_Read);
            EXPECT_EQ(tune.getInfo()->clockSpeed(), SidTuneInfo::CLOCK_PAL);
        }
    }
}
