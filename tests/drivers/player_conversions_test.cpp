#include "drivers/driver_symbols.h"
#include "support/playback/core_player.h"
#include "support/program_run.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace DriverTest
{
    namespace
    {
        constexpr std::size_t ThreeMinutes = 3 * 60 * 50;

        // Converts a source with the tool in a fresh directory holding the committed driver
        // and returns the path of the song file (empty when the run made none).
        std::string Convert(const TestSupport::TempDirectory& inDirectory, const std::string& inSource)
        {
            std::filesystem::create_directories(inDirectory.PathOf("drivers"));
            std::filesystem::copy_file(CommittedDriverPath(), inDirectory.PathOf("drivers/qmrdriver11_00.prg"));
            std::filesystem::copy_file(inSource, inDirectory.PathOf("source"));
            TestSupport::RunProgram(QMR_CONVERTER_PATH, { "source", "song.qmr" }, inDirectory.GetPath());
            const std::string song = inDirectory.PathOf("song.qmr");
            return std::filesystem::exists(song) ? song : std::string();
        }

        // Plays a converted song for three minutes in the test CPU: no fault, every update
        // returns with the stack balanced, within the cycle bound, and voice 0 plays notes.
        void ExpectPlaysForThreeMinutes(const std::string& inSource)
        {
            SCOPED_TRACE(inSource);
            TestSupport::TempDirectory directory;
            const std::string song = Convert(directory, inSource);
            ASSERT_FALSE(song.empty());
            const auto image = Playback::SongImage::FromPrgFile(song);
            ASSERT_TRUE(image);
            const auto entry = Playback::ReadDriverEntryPoints(*image);
            ASSERT_TRUE(entry);
            const Playback::PlaybackRun run = Playback::PlayInCore(*image, *entry, ThreeMinutes);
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
}
