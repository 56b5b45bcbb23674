/*
 * Checks the sid verb by reading the PSID files it writes. Small helpers take texts, big-endian
 * words and the C64 data out of the raw bytes. The first test holds the header and data against
 * the song file, then plays both through two independent players and compares the frames. The
 * others cover the options and the conversion of texts to the header's character set.
 */
#include <gtest/gtest.h>

#include <sidplayfp/SidTune.h>
#include <sidplayfp/SidTuneInfo.h>

#include <string>
#include <vector>

#include "playback/core_player.h"
#include "playback/sidplayfp_player.h"
#include "playback/song_image.h"
#include "support/playback/frame_compare.h"
#include "support/tool_song.h"

namespace
{
    using TestSupport::DemoModSong;
    using TestSupport::DemoSngSong;

    std::string TextField(const std::vector<unsigned char>& inPsid, std::size_t inOffset)
    {
        // A text of 32 letters fills its field and leaves no zero byte. The temporary string of
        // exactly 32 bytes adds the terminator, and going through c_str() then cuts a shorter text
        // at its first zero.
        return std::string(reinterpret_cast<const char*>(&inPsid[inOffset]), 32).c_str();
    }

    unsigned int BigEndianWord(const std::vector<unsigned char>& inPsid, std::size_t inOffset)
    {
        // High byte first, unlike the 6502's own order: 0x10 followed by 0x03 gives 0x1003. The
        // bytes are promoted to int before the shift, so the high one is not lost.
        return inPsid[inOffset] << 8 | inPsid[inOffset + 1];
    }

    // What a SID player loads: the data behind the header, at the address in its first two bytes.
    Playback::SongImage PsidData(const std::vector<unsigned char>& inPsid)
    {
        // The header itself says where its data begins, so the offset is read from there instead
        // of being assumed.
        const std::size_t dataOffset = BigEndianWord(inPsid, 0x06);
        return *Playback::SongImage::FromPrg(std::vector<std::uint8_t>(inPsid.begin() + static_cast<long>(dataOffset), inPsid.end()));
    }

    TEST(SidVerb, WritesAPsidBesideTheSongThatLibsidplayfpPlaysAsTheOwnCore)
    {
        for (const TestSupport::ToolSong* song : {&DemoModSong(), &DemoSngSong()})
        {
            const TestSupport::ProgramOutcome outcome = song->Run({"sid", "song.qmr"});
            ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
            const std::vector<unsigned char> psid = TestSupport::ReadWholeFile(song->Directory().PathOf("song.sid"));
            // 0x7C is the length of a version 2 header. A longer file has the whole header and at
            // least one byte of data, which makes the fixed offsets below valid to read.
            ASSERT_GT(psid.size(), 0x7Cu);

            // The header as the PSID format has it: version 2, one song, PAL; load, init and play
            // from the song file's top address and its driver description.
            const Playback::SongImage image = *Playback::SongImage::FromPrgFile(song->SongPath());
            const Playback::DriverEntryPoints entryPoints = *Playback::ReadDriverEntryPoints(image);
            EXPECT_EQ(std::string(psid.begin(), psid.begin() + 4), "PSID");
            EXPECT_EQ(BigEndianWord(psid, 0x04), 2u);
            EXPECT_EQ(BigEndianWord(psid, 0x0A), entryPoints.m_InitAddress);
            EXPECT_EQ(BigEndianWord(psid, 0x0C), entryPoints.m_UpdateAddress);
            EXPECT_EQ(TextField(psid, 0x16), "song");
            EXPECT_EQ(TextField(psid, 0x36), "");
            EXPECT_EQ(PsidData(psid).m_LoadAddress, image.m_LoadAddress);
            EXPECT_EQ(PsidData(psid).m_Bytes, image.m_Bytes);

            SidTune tune(psid.data(), static_cast<std::uint_least32_t>(psid.size()));
            ASSERT_TRUE(tune.getStatus()) << tune.statusString();
            EXPECT_EQ(tune.getInfo()->songs(), 1u);
            EXPECT_EQ(tune.getInfo()->clockSpeed(), SidTuneInfo::CLOCK_PAL);

            // The file's data, init and play as libsidplayfp runs them, frame by frame.
            const Playback::PlaybackRun core = Playback::PlayInCore(image, entryPoints, 400);
            // Init and play are taken from the PSID header here, while the core run uses the
            // song's own driver description, so a wrong address in the header would show up as a
            // difference. The casts are needed because braces do not allow narrowing from unsigned
            // int.
            const Playback::PlaybackRun sidplayfp = Playback::PlayInSidplayfp(PsidData(psid), {static_cast<std::uint16_t>(BigEndianWord(psid, 0x0A)),
                                                                                              static_cast<std::uint16_t>(BigEndianWord(psid, 0x0C))}, 400);
            // Both runs must have completed before their frames are compared; otherwise the test
            // stops with the player's own failure text.
            ASSERT_TRUE(core.Completed()) << core.m_Failure;
            ASSERT_TRUE(sidplayfp.Completed()) << sidplayfp.m_Failure;
            const auto difference = Playback::FindFirstDifference(core.m_Frames, sidplayfp.m_Frames);
            // The message is evaluated only when the expectation fails, that is, when there is a
            // difference to dereference.
            EXPECT_FALSE(difference) << difference->m_Description;
        }
    }

    TEST(SidVerb, TextsAndModelFromTheOptions)
    {
        // Gives --author its value with an equals sign and the other options theirs as the next
        // argument, so both forms are covered, along with an explicit output name.
        const TestSupport::ProgramOutcome outcome = DemoModSong().Run({"sid", "--title", "Demo Tune", "--author=Someone", "--released", "2026 Nobody",
                                                                       "--model", "8580", "song.qmr", "named.sid"});
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        EXPECT_EQ(outcome.m_Output.find("Wrote \"named.sid\""), 0u) << outcome.m_Output;
        const std::vector<unsigned char> psid = TestSupport::ReadWholeFile(DemoModSong().Directory().PathOf("named.sid"));
        ASSERT_GT(psid.size(), 0x7Cu);
        EXPECT_EQ(TextField(psid, 0x16), "Demo Tune");
        EXPECT_EQ(TextField(psid, 0x36), "Someone");
        EXPECT_EQ(TextField(psid, 0x56), "2026 Nobody");
        // 0x24 is 0x04 for PAL plus 0x20 for the 8580, in the low byte of the header's flags.
        EXPECT_EQ(psid[0x77], 0x24);  // PAL, 8580 only
    }
}

namespace
{
    // A PSID header's texts are Latin-1 bytes, and SID players show them so; the command line
    // brings UTF-8.
    TEST(SidVerb, TextsAreWrittenInLatin1)
    {
        // In the first row 0xC3 0xAB becomes 0xC0 + 0x2B = 0xEB. Its literals are split before
        // "and" because a hex escape would otherwise swallow the letter a. The last row has 33
        // letters in 35 bytes: cutting at 32 bytes before converting would split the first
        // accented letter, so the limit has to apply to the converted text.
        const struct
        {
            std::string m_Given;
            std::string m_Stored;
        } cases[] = {
            {"Zo\xC3\xAB \xC3\x91" "and\xC3\xBA", "Zo\xEB \xD1" "and\xFA"},          // UTF-8 of Latin-1 letters: one byte each
            {"5 \xE2\x82\xAC", "5 ?"},                                                  // beyond Latin-1: a question mark
            {"caf\xE9", "caf\xE9"},                                                     // not UTF-8: kept as given
            {std::string(31, 'a') + "\xC3\xA9\xC3\xA9", std::string(31, 'a') + "\xE9"},  // 32 letters, not 32 bytes
        };
        for (const auto& testCase : cases)
        {
            const TestSupport::ProgramOutcome outcome = DemoModSong().Run({"sid", "--author", testCase.m_Given, "song.qmr", "latin.sid"});
            // The cases share one output name, so a failed run must end the test here; the file
            // read next could otherwise be the one from the case before.
            ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
            const std::vector<unsigned char> psid = TestSupport::ReadWholeFile(DemoModSong().Directory().PathOf("latin.sid"));
            ASSERT_GT(psid.size(), 0x7Cu);
            EXPECT_EQ(TextField(psid, 0x36), testCase.m_Stored) << testCase.m_Given;
        }
    }
}
