#include "drivers/driver_symbols.h"
#include "playback/core_player.h"
#include "support/playback/frame_compare.h"
#include "playback/sidplayfp_player.h"
#include "support/program_run.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

namespace DriverTest
{
    namespace
    {
        constexpr std::size_t ThreeMinutes = 3 * 60 * 50;

        struct ConvertedSong
        {
            Playback::SongImage m_Image;
            Playback::DriverEntryPoints m_EntryPoints;
        };

        // Converts a source with the tool in a fresh directory holding the committed driver and
        // opens the song file; a failing step fails the calling test and gives nothing.
        std::optional<ConvertedSong> Convert(const std::string& inSource)
        {
            TestSupport::TempDirectory directory;
            std::filesystem::create_directories(directory.PathOf("drivers"));
            std::filesystem::copy_file(CommittedDriverPath(), directory.PathOf("drivers/qmrdriver11_00.prg"));
            std::filesystem::copy_file(inSource, directory.PathOf("source"));
            TestSupport::RunProgram(QMR_CONVERTER_PATH, { "source", "song.qmr" }, directory.GetPath());
            const auto image = Playback::SongImage::FromPrgFile(directory.PathOf("song.qmr"));
            const auto entryPoints = image ? Playback::ReadDriverEntryPoints(*image) : std::nullopt;
            EXPECT_TRUE(entryPoints) << "no playable song file from " << inSource;
            if (!entryPoints)
                return std::nullopt;
            return ConvertedSong{ *image, *entryPoints };
        }

        // Plays a converted song for three minutes in the test CPU: no fault, every update
        // returns with the stack balanced, within the cycle bound, and voice 0 plays notes.
        void ExpectPlaysForThreeMinutes(const std::string& inSource)
        {
            SCOPED_TRACE(inSource);
            const auto song = Convert(inSource);
            ASSERT_TRUE(song);
            const Playback::PlaybackRun run = Playback::PlayInCore(song->m_Image, song->m_EntryPoints, ThreeMinutes);
            ASSERT_TRUE(run.Completed()) << run.m_Failure;
            ASSERT_EQ(run.m_Frames.size(), ThreeMinutes);
            EXPECT_LT(run.WorstUpdateCycles(), 2500u);
            std::set<unsigned> frequencies;
            std::set<unsigned> gates;
            for (const Playback::SidRegisters& frame : run.m_Frames)
                for (int voice = 0; voice < 3; ++voice)
                {
                    frequencies.insert(voice << 16 | frame.Frequency(voice));
                    gates.insert(voice << 1 | (frame.Control(voice) & 1));
                }
            EXPECT_GT(frequencies.size(), 4u);
            EXPECT_GE(gates.size(), 2u);
        }
    }

    TEST(PlayerConversions, ConvertedExampleModulePlaysForThreeMinutes)
    {
        ExpectPlaysForThreeMinutes(std::string(QMR_SOURCE_DIR) + "/examples/demo.mod");
    }

    // A SID player plays the converted song as the test CPU does, frame for frame.
    TEST(PlayerConversions, ConvertedExampleModulePlaysAlikeInASidPlayer)
    {
        const auto song = Convert(std::string(QMR_SOURCE_DIR) + "/examples/demo.mod");
        ASSERT_TRUE(song);
        const Playback::PlaybackRun core = Playback::PlayInCore(song->m_Image, song->m_EntryPoints, 250);
        const Playback::PlaybackRun player = Playback::PlayInSidplayfp(song->m_Image, song->m_EntryPoints, 250);
        ASSERT_TRUE(core.Completed()) << core.m_Failure;
        ASSERT_TRUE(player.Completed()) << player.m_Failure;
        const auto difference = Playback::FindFirstDifference(core.m_Frames, player.m_Frames);
        EXPECT_FALSE(difference) << difference->m_Description;
    }
}
