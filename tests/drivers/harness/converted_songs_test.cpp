#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "playback/core_player.h"
#include "support/example_sources.h"
#include "support/playback/frame_compare.h"
#include "playback/sidplayfp_player.h"
#include "support/program_run.h"
#include "support/temp_directory.h"

using namespace Playback;

namespace
{
    constexpr std::size_t ThreeMinutesOfFrames = 9000;
    constexpr std::size_t CrossCheckFrames = 250;

    std::string TestName(const testing::TestParamInfo<std::string>& inInfo)
    {
        std::string name = inInfo.param.substr(inInfo.param.rfind('/') + 1);
        std::replace_if(name.begin(), name.end(), [](char inCharacter) { return !std::isalnum(static_cast<unsigned char>(inCharacter)); }, '_');
        return name;
    }

    class ConvertedSong : public testing::TestWithParam<std::string>
    {
    protected:
        // Converts the source with the real tool and driver into the test's directory. A song that
        // needs more than the driver has is refused without a song file; there is nothing to play.
        void SetUp() override
        {
            const std::string destination = m_Directory.PathOf("song.qmr");
            const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram(QMR_CONVERTER_PATH, {GetParam(), destination}, QMR_SOURCE_DIR);
            const bool tooComplex = outcome.m_Errors.find("Song is too complex") != std::string::npos;
            if (tooComplex && outcome.m_ExitStatus == 1 && m_Directory.ListNames().empty())
                GTEST_SKIP() << outcome.m_Errors.substr(outcome.m_Errors.find("Song is too complex"));
            ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
            const auto song = SongImage::FromPrgFile(destination);
            ASSERT_TRUE(song) << "no song file";
            m_Song = *song;
            const auto entryPoints = ReadDriverEntryPoints(m_Song);
            ASSERT_TRUE(entryPoints) << "the song file describes no valid driver";
            m_EntryPoints = *entryPoints;
        }

        TestSupport::TempDirectory m_Directory;
        SongImage m_Song;
        DriverEntryPoints m_EntryPoints;
    };

    TEST_P(ConvertedSong, PlaysThreeMinutesWithoutFaultAndMakesSound)
    {
        // Every update must return within its frame with the stack as it found it, without a BRK
        // or an undocumented opcode on the way.
        const PlaybackRun run = PlayInCore(m_Song, m_EntryPoints, ThreeMinutesOfFrames);
        ASSERT_TRUE(run.Completed()) << run.m_Failure;

        // Music plays: notes of several pitches start (gate on after gate off), the volume is up,
        // and the registers keep changing.
        std::set<std::uint16_t> startedPitches;
        std::size_t changedFrames = 0;
        bool audible = false;
        for (std::size_t frame = 1; frame < run.m_Frames.size(); ++frame)
        {
            const SidRegisters& now = run.m_Frames[frame];
            const SidRegisters& before = run.m_Frames[frame - 1];
            for (int voice = 0; voice < 3; ++voice)
                if ((now.Control(voice) & 0x01) != 0 && (before.Control(voice) & 0x01) == 0)
                    startedPitches.insert(now.Frequency(voice));
            changedFrames += now != before ? 1 : 0;
            audible = audible || (now.ModeVolume() & 0x0F) != 0;
        }
        EXPECT_TRUE(audible) << "the volume stays at 0";
        EXPECT_GE(startedPitches.size(), 4u) << "too few different notes start";
        EXPECT_GE(changedFrames, ThreeMinutesOfFrames / 20) << "the SID registers hardly change";
        std::cout << "Worst update in three minutes: " << run.WorstUpdateCycles() << " cycles" << std::endl;
    }

    TEST_P(ConvertedSong, LibsidplayfpPlaysTheSameFramesAsTheOwnCpu)
    {
        const PlaybackRun core = PlayInCore(m_Song, m_EntryPoints, CrossCheckFrames);
        const PlaybackRun sidplayfp = PlayInSidplayfp(m_Song, m_EntryPoints, CrossCheckFrames);
        ASSERT_TRUE(core.Completed()) << core.m_Failure;
        ASSERT_TRUE(sidplayfp.Completed()) << sidplayfp.m_Failure;
        const auto difference = FindFirstDifference(core.m_Frames, sidplayfp.m_Frames);
        EXPECT_FALSE(difference) << difference->m_Description;
    }

    INSTANTIATE_TEST_SUITE_P(Examples, ConvertedSong, testing::ValuesIn(TestSupport::ExampleSources()), TestName);
}
