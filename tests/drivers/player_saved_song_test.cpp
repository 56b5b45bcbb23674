#include "converter/qmr_interface.h"
#include "drivers/driver_symbols.h"
#include "drivers/test_song.h"
#include "support/temp_directory.h"
#include "support/test_platform.h"

#include <gtest/gtest.h>

namespace DriverTest
{
    // A song made as the converters make theirs: tables, sequence events and order list entries
    // through the song interface, pushed with the wrap targets made absolute, saved, and the
    // saved file played.
    TEST(PlayerSavedSong, SongMadeThroughTheSongInterfacePlaysFromItsFile)
    {
        TestSupport::TestPlatform platform;
        TestSupport::TempDirectory directory;
        QMR::Interface song(&platform);
        ASSERT_TRUE(song.LoadFile(CommittedDriverPath()));

        // A wave cluster whose jump is relative to its first row until the push.
        ASSERT_EQ(song.AppendToTable(Wave, std::vector<std::vector<unsigned char>>{ { 0x11, 0x00 }, { 0x7f, 0x00 } }), 0);
        const int wave = song.AppendToTable(Wave, std::vector<std::vector<unsigned char>>{ { 0x41, 0x00 }, { 0x21, 0x00 }, { 0x7f, 0x01 } });
        ASSERT_EQ(wave, 2);
        ASSERT_TRUE(song.EditTableRow(Instruments, 1, { 0x09, 0xa0, 0x80, 0x00, 0x00, static_cast<unsigned char>(wave) }));
        ASSERT_TRUE(song.EditTableRow(Pulse, 0, { 0x88, 0x00, 0x00 }));
        const int portamento = song.AppendToTable(Commands, std::vector<unsigned char>{ 0x02, 0x00, 0x40 });
        ASSERT_GE(portamento, 0);

        // Two rows of note $30, then a glide to a tied $34 held for six rows; transposed +2.
        ASSERT_TRUE(song.AppendToSequence(0, { 0x01, 0x80, 0x30 }));
        ASSERT_TRUE(song.AppendToSequence(0, { 0x80, 0x80, 0x7e }));
        ASSERT_TRUE(song.AppendToSequence(0, { 0x90, static_cast<unsigned char>(portamento), 0x34 }));
        for (int row = 0; row < 5; ++row)
            ASSERT_TRUE(song.AppendToSequence(0, { 0x80, 0x80, 0x7e }));
        ASSERT_TRUE(song.AppendToOrderList(0, { 0xa2, 0x00 }));
        ASSERT_TRUE(song.AppendToOrderList(1, { 0xfe, 0x00 }));
        ASSERT_TRUE(song.AppendToOrderList(2, { 0xfe, 0x00 }));
        ASSERT_TRUE(song.PushAllDataToMemory(true));
        const std::string path = directory.PathOf("song.qmr");
        ASSERT_TRUE(song.SaveFile(path));

        const auto image = Playback::SongImage::FromPrgFile(path);
        ASSERT_TRUE(image);
        const auto entry = Playback::ReadDriverEntryPoints(*image);
        ASSERT_TRUE(entry);
        const Playback::PlaybackRun run = Playback::PlayInCore(*image, *entry, 60);
        ASSERT_TRUE(run.Completed()) << run.m_Failure;
        ASSERT_EQ(run.m_Frames.size(), 60u);

        EXPECT_EQ(run.m_Frames[0].Frequency(0), NoteFrequency(0x32));
        EXPECT_EQ(run.m_Frames[0].Control(0), 0x41);
        EXPECT_EQ(run.m_Frames[0].AttackDecay(0), 0x09);
        EXPECT_EQ(run.m_Frames[0].PulseWidth(0), 0x800);
        // The wave program loops on its own second row: the jump target became absolute.
        for (int frame = 1; frame < 12; ++frame)
            EXPECT_EQ(run.m_Frames[frame].Control(0), 0x21) << frame;
        // The tied note glides by $40 per frame from the twelfth frame and stops on $36.
        const int from = NoteFrequency(0x32);
        const int to = NoteFrequency(0x36);
        for (int frame = 12; frame < 46; ++frame)
        {
            EXPECT_EQ(run.m_Frames[frame].Frequency(0), std::min(from + 0x40 * (frame - 11), to)) << frame;
            EXPECT_EQ(run.m_Frames[frame].Control(0), 0x21) << frame;
        }
        // The order list loops: the hard restart before the sequence starts again, then the note.
        EXPECT_EQ(run.m_Frames[46].Control(0), 0x20);
        EXPECT_EQ(run.m_Frames[47].Control(0), 0x20);
        EXPECT_EQ(run.m_Frames[48].Control(0), 0x41);
        EXPECT_EQ(run.m_Frames[48].Frequency(0), NoteFrequency(0x32));
        for (int voice = 1; voice < 3; ++voice)
            EXPECT_EQ(run.m_Frames[30].Control(voice), 0x00) << voice;
    }
}
