/*
 * Checks how a song image is made from PRG bytes and how the driver's entry points are found in
 * its descriptor stream. A helper builds a small valid stream, which one test reads as it is and
 * another damages in one way at a time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/playback/song_image.h"

using namespace Playback;

namespace
{
    // $1337, a Descriptor block, DriverCommon with init $1234 and update $1240, the end byte.
    std::vector<std::uint8_t> DescriptorStream()
    {
        // Nine bytes precede the DriverCommon data, and its size byte is at index 8. The damage
        // cases below rely on these positions.
        std::vector<std::uint8_t> bytes = {0x37, 0x13, 0x01, 0x03, 0x00, 0x11, 0x22, 0x02, 40};
        // The filler makes a read of the wrong word show up as $9999.
        std::vector<std::uint8_t> common(40, 0x99);
        common[0] = 0x34;
        common[1] = 0x12;
        common[4] = 0x40;
        common[5] = 0x12;
        bytes.insert(bytes.end(), common.begin(), common.end());
        bytes.push_back(0xFF);
        return bytes;
    }

    TEST(SongImage, PrgGivesLoadAddressAndData)
    {
        const auto image = SongImage::FromPrg({0x00, 0x10, 0xAA, 0xBB});
        ASSERT_TRUE(image);
        EXPECT_EQ(image->m_LoadAddress, 0x1000);
        EXPECT_EQ(image->m_Bytes, (std::vector<std::uint8_t>{0xAA, 0xBB}));
    }

    TEST(SongImage, PrgWithoutDataOrPastTheTopOfMemoryIsRejected)
    {
        EXPECT_FALSE(SongImage::FromPrg({}));
        EXPECT_FALSE(SongImage::FromPrg({0x00, 0x10}));
        // One byte at $FFFF would end at $10000 and is refused; at $FFFE it ends at $FFFF and is
        // accepted.
        EXPECT_FALSE(SongImage::FromPrg({0xFF, 0xFF, 0x00}));
        EXPECT_TRUE(SongImage::FromPrg({0xFE, 0xFF, 0x00}));
        EXPECT_FALSE(SongImage::FromPrgFile("/nonexistent/song.qmr"));
    }

    TEST(SongImage, EntryPointsComeFromDriverCommonWordsZeroAndTwo)
    {
        const auto entryPoints = ReadDriverEntryPoints(SongImage{0x0800, DescriptorStream()});
        ASSERT_TRUE(entryPoints);
        EXPECT_EQ(entryPoints->m_InitAddress, 0x1234);
        EXPECT_EQ(entryPoints->m_UpdateAddress, 0x1240);
    }

    TEST(SongImage, DamagedDescriptorStreamsGiveNoEntryPoints)
    {
        struct Damage
        {
            const char* m_Name;
            std::vector<std::uint8_t> m_Bytes;
        };
        std::vector<Damage> cases;
        // Each damage to the stream starts from a fresh copy, so a case fails for its own reason
        // only.
        std::vector<std::uint8_t> bytes = DescriptorStream();
        bytes[0] = 0x38;
        cases.push_back({"wrong identifying word", bytes});
        bytes = DescriptorStream();
        bytes.pop_back();
        cases.push_back({"no end byte", bytes});
        bytes = DescriptorStream();
        // Leaves 30 - 9 = 21 of the 40 bytes that the size byte promises.
        bytes.resize(30);
        cases.push_back({"DriverCommon cut short", bytes});
        bytes = DescriptorStream();
        bytes[8] = 39;
        cases.push_back({"DriverCommon of the wrong size", bytes});
        cases.push_back({"no DriverCommon", {0x37, 0x13, 0x01, 0x01, 0x00, 0xFF}});
        cases.push_back({"size byte missing", {0x37, 0x13, 0x01}});
        cases.push_back({"only the word", {0x37, 0x13}});
        cases.push_back({"empty", {}});
        for (const Damage& damage : cases)
            EXPECT_FALSE(ReadDriverEntryPoints(SongImage{0x0800, damage.m_Bytes})) << damage.m_Name;
    }
}
