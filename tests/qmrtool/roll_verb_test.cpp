#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "qmrtool/piano_roll.h"
#include "support/mod_builder.h"
#include "support/tool_song.h"

namespace
{
    using QMRTool::Rgb;
    namespace RollColour = QMRTool::RollColour;

    struct DecodedPng
    {
        int m_Width = 0;
        int m_Height = 0;
        std::vector<unsigned char> m_Pixels;  // RGB

        Rgb Pixel(int inX, int inY) const
        {
            const std::size_t offset = (static_cast<std::size_t>(inY) * static_cast<std::size_t>(m_Width) + static_cast<std::size_t>(inX)) * 3;
            return {m_Pixels[offset], m_Pixels[offset + 1], m_Pixels[offset + 2]};
        }

        // The columns of the roll (below the header and its legend) that hold a pixel of the colour.
        std::set<int> ColumnsOf(Rgb inColour) const
        {
            std::set<int> columns;
            for (int y = QMRTool::RollLayout::Top; y < m_Height; ++y)
            {
                for (int x = 0; x < m_Width; ++x)
                {
                    if (Pixel(x, y) == inColour)
                        columns.insert(x);
                }
            }
            return columns;
        }
    };

    // Decoded by libpng's own reader, independently of how the tool wrote it.
    DecodedPng Decode(const std::vector<unsigned char>& inFile)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        DecodedPng decoded;
        if (!png_image_begin_read_from_memory(&image, inFile.data(), inFile.size()))
            return decoded;
        image.format = PNG_FORMAT_RGB;
        decoded.m_Pixels.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, decoded.m_Pixels.data(), 0, nullptr))
            return {};
        decoded.m_Width = static_cast<int>(image.width);
        decoded.m_Height = static_cast<int>(image.height);
        return decoded;
    }

    // Runs roll and reads the size it announces ("W x H pixels") and the picture it wrote.
    std::tuple<int, int, DecodedPng> Roll(const TestSupport::ToolSong& inSong, const std::vector<std::string>& inOptions)
    {
        std::vector<std::string> arguments = {"roll"};
        arguments.insert(arguments.end(), inOptions.begin(), inOptions.end());
        arguments.insert(arguments.end(), {"song.qmr", "roll.png"});
        const TestSupport::ProgramOutcome outcome = inSong.Run(arguments);
        EXPECT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        int width = 0;
        int height = 0;
        const std::size_t colon = outcome.m_Output.find("\": ");
        EXPECT_EQ(colon == std::string::npos ? 0 : std::sscanf(outcome.m_Output.c_str() + colon + 3, "%d x %d pixels", &width, &height), 2) << outcome.m_Output;
        return {width, height, Decode(TestSupport::ReadWholeFile(inSong.Directory().PathOf("roll.png")))};
    }

    TEST(RollVerb, DecodesToTheAnnouncedSizeWithEveryVoicesColour)
    {
        for (const TestSupport::ToolSong* song : {&TestSupport::DemoModSong(), &TestSupport::DemoSngSong()})
        {
            const auto [width, height, png] = Roll(*song, {});
            ASSERT_GT(width, 0);
            EXPECT_EQ(png.m_Width, width);
            EXPECT_EQ(png.m_Height, height);
            // Both demos play notes on all three voices (their scripts give each channel a part).
            for (const Rgb colour : RollColour::Voices)
                EXPECT_GT(png.ColumnsOf(colour).size(), 100u);
            EXPECT_TRUE(png.ColumnsOf(RollColour::Missed).empty());
        }
    }

    TEST(RollVerb, OnlyThePlayingVoiceIsDrawn)
    {
        // Channel 1 plays one note from row 0 on; channels 2 and 3 stay empty.
        TestSupport::ModBuilder module;
        module.SetSampleName(1, "lead").SetNote(0, 0, 0, 25, 1, 0xF, 0x06);
        const TestSupport::ToolSong song(module.Build(), "one.mod");
        ASSERT_TRUE(song.IsConverted());
        const auto [width, height, png] = Roll(song, {"--seconds", "2"});
        ASSERT_EQ(png.m_Width, width);
        ASSERT_EQ(png.m_Height, height);

        // The note sounds from the first frame to the end of the span (100 frames of 4 pixels).
        const std::set<int> columns = png.ColumnsOf(RollColour::Voices[0]);
        ASSERT_FALSE(columns.empty());
        EXPECT_EQ(*columns.begin(), QMRTool::RollLayout::Left);
        EXPECT_EQ(*columns.rbegin(), QMRTool::RollLayout::Left + 100 * 4 - 1);
        EXPECT_EQ(columns.size(), 400u);
        EXPECT_TRUE(png.ColumnsOf(RollColour::Voices[1]).empty());
        EXPECT_TRUE(png.ColumnsOf(RollColour::Voices[2]).empty());
    }

    TEST(RollVerb, SecondsSetTheSpanDrawn)
    {
        const auto [shortWidth, shortHeight, shortPng] = Roll(TestSupport::DemoModSong(), {"--seconds", "2"});
        const auto [longWidth, longHeight, longPng] = Roll(TestSupport::DemoModSong(), {"--seconds", "8"});
        // 2 and 8 seconds are 100 and 401 PAL frames; each is drawn as wide as fits 2,000 pixels.
        EXPECT_EQ(shortWidth - QMRTool::RollLayout::Left - 8, 100 * 4);
        EXPECT_EQ(longWidth - QMRTool::RollLayout::Left - 8, 401 * 4);
        EXPECT_EQ(shortPng.m_Height, shortHeight);
        EXPECT_EQ(longPng.m_Height, longHeight);
    }

    // The source's notes go under the song's in the paler shade of their voice; the ones the
    // song misses (the later speed is dropped: rows 18 on) are drawn in red.
    TEST(RollVerb, SourceNotesUnderTheSongsWithTheMissesInRed)
    {
        const TestSupport::ToolSong song(TestSupport::DroppedSpeedModule(), "speeds.mod");
        ASSERT_TRUE(song.IsConverted());

        const auto [width, height, png] = Roll(song, {"--source", "speeds.mod", "--seconds", "4"});
        ASSERT_EQ(png.m_Width, width);
        // 4 seconds are 200 frames of 4 pixels; ProTracker's row 18 comes at tick 60.
        const std::set<int> missed = png.ColumnsOf(RollColour::Missed);
        ASSERT_FALSE(missed.empty());
        EXPECT_EQ(*missed.begin(), QMRTool::RollLayout::Left + 60 * 4);
        EXPECT_FALSE(png.ColumnsOf(RollColour::SourceVoices[0]).empty());
        EXPECT_TRUE(png.ColumnsOf(RollColour::SourceVoices[1]).empty());

        // The demo's source under the demo: its channels' pale shades, and no more red than misses.
        const auto [demoWidth, demoHeight, demoPng] = Roll(TestSupport::DemoModSong(), {"--source", "demo.mod"});
        ASSERT_EQ(demoPng.m_Width, demoWidth);
        for (const Rgb colour : RollColour::SourceVoices)
            EXPECT_FALSE(demoPng.ColumnsOf(colour).empty());
    }

    TEST(RollVerb, WithoutMissesNothingIsRed)
    {
        TestSupport::ModBuilder module;
        module.SetSampleName(1, "lead").SetNote(0, 0, 0, 25, 1, 0xF, 0x06).SetNote(0, 8, 0, 30, 1);
        const TestSupport::ToolSong song(module.Build(), "two.mod");
        ASSERT_TRUE(song.IsConverted());
        const auto [width, height, png] = Roll(song, {"--source", "two.mod", "--seconds", "2"});
        ASSERT_EQ(png.m_Width, width);
        EXPECT_TRUE(png.ColumnsOf(RollColour::Missed).empty());
        EXPECT_FALSE(png.ColumnsOf(RollColour::SourceVoices[0]).empty());
    }
}
