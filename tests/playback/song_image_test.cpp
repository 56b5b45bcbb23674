/*
 * Checks how a PRG file becomes a SongImage and how the init and update addresses are then read
 * from the driver description inside it. The two steps fail separately: FromPrg judges only the
 * load address and size, and ReadDriverEntryPoints judges the content. A generated test driver
 * supplies known addresses, and a shipped driver confirms the reading on a real file.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/driver_image_builder.h"
#include "playback/song_image.h"

using namespace Playback;

namespace
{
    std::vector<std::uint8_t> TestDriverPrg()
    {
        return TestSupport::BuildTestDriver(TestSupport::MakeTestDriverLayout()).BuildPRG();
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
        // One byte at $FFFF would end at $10000 and is refused, while one byte at $FFFE ends at
        // $FFFF and is accepted.
        EXPECT_FALSE(SongImage::FromPrg({0xFF, 0xFF, 0x00}));
        EXPECT_TRUE(SongImage::FromPrg({0xFE, 0xFF, 0x00}));
        EXPECT_FALSE(SongImage::FromPrgFile("/nonexistent/song.qmr"));
    }

    TEST(SongImage, EntryPointsAreInitAndUpdateOfTheDriverDescription)
    {
        const TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
        const auto image = SongImage::FromPrg(TestDriverPrg());
        ASSERT_TRUE(image);
        const auto entryPoints = ReadDriverEntryPoints(*image);
        ASSERT_TRUE(entryPoints);
        EXPECT_EQ(entryPoints->m_InitAddress, layout.m_DriverCommon.m_InitAddress);
        EXPECT_EQ(entryPoints->m_UpdateAddress, layout.m_DriverCommon.m_UpdateAddress);
    }

    TEST(SongImage, ShippedDriverHasEntryPointsInsideItsImage)
    {
        const auto image = SongImage::FromPrgFile(QMR_SOURCE_DIR "/drivers/qmrdriver11_00.prg");
        ASSERT_TRUE(image);
        const auto entryPoints = ReadDriverEntryPoints(*image);
        ASSERT_TRUE(entryPoints);
        // Computed in 32 bits, so an image that reaches high into memory cannot wrap the end to a
        // small address.
        const std::uint32_t end = image->m_LoadAddress + static_cast<std::uint32_t>(image->m_Bytes.size());
        for (const std::uint16_t address : {entryPoints->m_InitAddress, entryPoints->m_UpdateAddress})
        {
            EXPECT_GE(address, image->m_LoadAddress);
            EXPECT_LT(address, end);
        }
    }

    TEST(SongImage, ImagesThatDescribeNoValidDriverGiveNoEntryPoints)
    {
        std::vector<std::uint8_t> wrongWord = TestDriverPrg();
        // Index 2 is the first byte after the load address, the low byte of the identifier word.
        wrongWord[2] = 0x38;
        std::vector<std::uint8_t> cutShort = TestDriverPrg();
        cutShort.resize(40);
        for (const auto& prg : {wrongWord, cutShort, std::vector<std::uint8_t>{0x00, 0x10, 0x37, 0x13, 0xFF}})
        {
            const auto image = SongImage::FromPrg(prg);
            // Each of these is a well-formed PRG, so the refusal has to come from reading the
            // driver description.
            ASSERT_TRUE(image);
            EXPECT_FALSE(ReadDriverEntryPoints(*image));
        }
    }
}
