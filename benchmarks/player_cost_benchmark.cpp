// Cost of the player's update on the own 6502 in the busiest song: the worst frame's cycles
// against the PAL frame's 19,656 (the player should stay under 1,512, must under 2,500).
#include <benchmark/benchmark.h>

#include <numeric>

#include "support/playback/busy_song.h"
#include "playback/core_player.h"

namespace
{
    constexpr std::size_t FrameCount = 3000;  // one minute of music

    void BusySongUpdateCycles(benchmark::State& inState)
    {
        const auto driver = Playback::SongImage::FromPrgFile(QMR_SOURCE_DIR "/drivers/qmrdriver11_00.prg");
        const auto song = driver ? Playback::MakeBusySong(*driver) : std::nullopt;
        const auto entryPoints = song ? Playback::ReadDriverEntryPoints(*song) : std::nullopt;
        if (!entryPoints)
        {
            inState.SkipWithError("the driver file does not load");
            return;
        }

        Playback::PlaybackRun run;
        for (auto _ : inState)
        {
            run = Playback::PlayInCore(*song, *entryPoints, FrameCount);
            benchmark::DoNotOptimize(run.m_Frames.data());
        }
        if (!run.Completed())
        {
            inState.SkipWithError(run.m_Failure.c_str());
            return;
        }
        const double total = std::accumulate(run.m_UpdateCycles.begin(), run.m_UpdateCycles.end(), 0.0);
        inState.counters["worst_frame_cycles"] = run.WorstUpdateCycles();
        inState.counters["mean_frame_cycles"] = total / static_cast<double>(run.m_UpdateCycles.size());
        inState.counters["init_cycles"] = static_cast<double>(run.m_InitCycles);
        inState.counters["emulated_cycles_per_second"] =
            benchmark::Counter(total * static_cast<double>(inState.iterations()), benchmark::Counter::kIsRate);
    }
    BENCHMARK(BusySongUpdateCycles)->Unit(benchmark::kMillisecond);
}
