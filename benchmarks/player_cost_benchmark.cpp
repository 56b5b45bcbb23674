// Cost of the player's update on the own 6502, in cycles of one update call against the PAL
// frame's 19,656 (the player is to stay under 1,512 everywhere):
// - the busiest song of the tests;
// - every example song, converted by the tool: worst and median frame of three minutes, beside
//   the worst and median frame of GoatTracker 2's own player on its example songs (its packer's
//   default options, measured per frame by a SID-dump tool, first 9,000 frames);
// - silent songs, with order lists that loop and that end;
// - per routine (cycles per frame, by the driver's labels) for the same songs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "playback/core_player.h"
#include "playback/routine_profile.h"
#include "playback/symbol_list.h"
#include "support/example_sources.h"
#include "support/playback/busy_song.h"
#include "support/program_run.h"
#include "support/temp_directory.h"

namespace
{
    constexpr std::size_t FrameCount = 9000;  // three minutes of music

    struct ReferenceCost
    {
        double m_Worst;
        double m_Median;
    };

    // GoatTracker 2's player on its example songs, cycles per update.
    const std::map<std::string, ReferenceCost> GoatTrackerCosts = {
        {"2xtest", {881, 626}},        {"consultant", {892, 633}}, {"dojo", {814, 576}},     {"everlasting", {805, 719}},
        {"funktest", {894, 649}},      {"hyperspace", {1014, 721}}, {"sanction", {943, 702}}, {"tempo2test", {615, 481}},
        {"transylvanian", {973, 664}}, {"wavecmdtest", {320, 193}}};

    const std::string DriverPath = QMR_SOURCE_DIR "/drivers/qmrdriver11_00.prg";

    std::optional<Playback::SongImage> CommittedDriver() { return Playback::SongImage::FromPrgFile(DriverPath); }

    double Median(std::vector<std::uint32_t> inCycles)
    {
        if (inCycles.empty())
            return 0;
        std::sort(inCycles.begin(), inCycles.end());
        return inCycles[inCycles.size() / 2];
    }

    // Plays the song for the counters of one benchmark row: worst and median frame, init.
    void PlayAndCount(benchmark::State& inState, const std::optional<Playback::SongImage>& inSong)
    {
        const auto entryPoints = inSong ? Playback::ReadDriverEntryPoints(*inSong) : std::nullopt;
        if (!entryPoints)
        {
            inState.SkipWithError("the song does not load");
            return;
        }
        Playback::PlaybackRun run;
        for (auto _ : inState)
        {
            run = Playback::PlayInCore(*inSong, *entryPoints, FrameCount);
            benchmark::DoNotOptimize(run.m_Frames.data());
        }
        if (!run.Completed())
        {
            inState.SkipWithError(run.m_Failure.c_str());
            return;
        }
        const double total = std::accumulate(run.m_UpdateCycles.begin(), run.m_UpdateCycles.end(), 0.0);
        inState.counters["worst_frame_cycles"] = run.WorstUpdateCycles();
        inState.counters["median_frame_cycles"] = Median(run.m_UpdateCycles);
        inState.counters["mean_frame_cycles"] = total / static_cast<double>(run.m_UpdateCycles.size());
        inState.counters["init_cycles"] = static_cast<double>(run.m_InitCycles);
    }

    void BusySongUpdateCycles(benchmark::State& inState)
    {
        const auto driver = CommittedDriver();
        PlayAndCount(inState, driver ? Playback::MakeBusySong(*driver) : std::nullopt);
    }
    BENCHMARK(BusySongUpdateCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

    void SilentSongUpdateCycles(benchmark::State& inState, bool inOrderListsLoop)
    {
        const auto driver = CommittedDriver();
        PlayAndCount(inState, driver ? Playback::MakeSilentSong(*driver, inOrderListsLoop) : std::nullopt);
    }
    BENCHMARK_CAPTURE(SilentSongUpdateCycles, OrderListsLoop, true)->Unit(benchmark::kMillisecond)->Iterations(1);
    BENCHMARK_CAPTURE(SilentSongUpdateCycles, OrderListsEnd, false)->Unit(benchmark::kMillisecond)->Iterations(1);

    // The song file the tool converts from the source; nothing when it refuses the song.
    std::optional<Playback::SongImage> Convert(const std::string& inSource)
    {
        TestSupport::TempDirectory directory;
        const std::string destination = directory.PathOf("song.qmr");
        const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram(QMR_CONVERTER_PATH, {inSource, destination}, QMR_SOURCE_DIR);
        if (outcome.m_ExitStatus != 0)
            return std::nullopt;
        return Playback::SongImage::FromPrgFile(destination);
    }

    std::string BaseName(const std::string& inPath)
    {
        const std::string name = inPath.substr(inPath.rfind('/') + 1);
        return name.substr(0, name.rfind('.'));
    }

    void ConvertedSongUpdateCycles(benchmark::State& inState, const std::string& inSource)
    {
        const auto song = Convert(inSource);
        if (!song)
        {
            inState.SkipWithError("the tool does not convert the song");
            return;
        }
        PlayAndCount(inState, song);
        const auto reference = GoatTrackerCosts.find(BaseName(inSource));
        if (reference == GoatTrackerCosts.end() || inSource.find("/goattracker/") == std::string::npos)
            return;
        inState.counters["gt2_worst_frame_cycles"] = reference->second.m_Worst;
        inState.counters["gt2_median_frame_cycles"] = reference->second.m_Median;
    }

    // Cycles per frame of each routine: the mean over the song, and the split of its worst frame.
    void RoutineCycles(benchmark::State& inState, const std::optional<Playback::SongImage>& inSong)
    {
        const auto entryPoints = inSong ? Playback::ReadDriverEntryPoints(*inSong) : std::nullopt;
        if (!entryPoints)
        {
            inState.SkipWithError("the song does not load");
            return;
        }
        const auto symbols = Playback::ReadSymbolList(QMR_BINARY_DIR "/drivers/qmrdriver11_00.sym");
        Playback::RoutineProfile profile;
        for (auto _ : inState)
            profile = Playback::ProfileInCore(*inSong, *entryPoints, FrameCount, symbols);
        if (!profile.m_Failure.empty())
        {
            inState.SkipWithError(profile.m_Failure.c_str());
            return;
        }
        std::size_t worst = 0;
        for (std::size_t frame = 0; frame < profile.m_Frames.size(); ++frame)
            worst = profile.FrameCycles(frame) > profile.FrameCycles(worst) ? frame : worst;
        const std::vector<double> mean = profile.MeanCycles();
        for (std::size_t routine = 0; routine < profile.m_Routines.size(); ++routine)
        {
            if (mean[routine] == 0)
                continue;
            inState.counters[profile.m_Routines[routine] + "_mean"] = mean[routine];
            inState.counters[profile.m_Routines[routine] + "_worst_frame"] = profile.m_Frames[worst][routine];
        }
    }

    // One row per example: its cost, then its profile.
    const bool Registered = [] {
        for (const std::string& source : TestSupport::ExampleSources())
        {
            const std::string name = source.substr(source.rfind('/') + 1);
            benchmark::RegisterBenchmark(("ConvertedSongUpdateCycles/" + name).c_str(), ConvertedSongUpdateCycles, source)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
        const auto driver = CommittedDriver();
        benchmark::RegisterBenchmark("RoutineCycles/busy_song", RoutineCycles, driver ? Playback::MakeBusySong(*driver) : std::nullopt)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark("RoutineCycles/silent_looping", RoutineCycles, driver ? Playback::MakeSilentSong(*driver, true) : std::nullopt)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        for (const std::string& source : TestSupport::ExampleSources())
        {
            const std::string name = source.substr(source.rfind('/') + 1);
            benchmark::RegisterBenchmark(("RoutineCycles/" + name).c_str(), RoutineCycles, Convert(source))->Unit(benchmark::kMillisecond)->Iterations(1);
        }
        return true;
    }();
}
