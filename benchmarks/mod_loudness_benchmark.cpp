// Loudness agreement of MOD conversions over a corpus of real modules: for every kept channel,
// the source channel alone as libopenmpt plays it tick by tick against our voice alone as
// libsidplayfp plays it frame by frame (dB of each one's peak, floor -40 dB): the correlation of
// the two envelopes and the share of frames where both sound (above -30 dB) or both do not.
// Set QMR_MOD_CORPUS to a directory of .mod files (nothing is measured without it) and
// QMR_LOUDNESS_SECONDS to the length played of each (30 by default). Prints one line per module
// and conversion (plain and /x) and their means; the counters carry the same figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playback/mod_channel_loudness.h"
#include "playback/song_image.h"
#include "support/program_run.h"
#include "support/temp_directory.h"

namespace
{
    constexpr double FramesPerSecond = 50.0;

    struct Figures
    {
        double m_Correlation = 0.0;
        double m_Sounding = 0.0;
        double m_SourceSounds = 0.0;
        double m_OursSounds = 0.0;
        int m_Count = 0;

        void Add(const Figures& inOther)
        {
            m_Correlation += inOther.m_Correlation;
            m_Sounding += inOther.m_Sounding;
            m_SourceSounds += inOther.m_SourceSounds;
            m_OursSounds += inOther.m_OursSounds;
            ++m_Count;
        }
        Figures Mean() const
        {
            const double count = m_Count > 0 ? m_Count : 1;
            return { m_Correlation / count, m_Sounding / count, m_SourceSounds / count, m_OursSounds / count, m_Count };
        }
    };

    Figures g_Totals[2];  // plain, /x

    std::vector<unsigned char> ReadFile(const std::string& inPath)
    {
        std::ifstream file(inPath, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
    }

    std::size_t FrameLimit()
    {
        const char* seconds = std::getenv("QMR_LOUDNESS_SECONDS");
        return static_cast<std::size_t>((seconds != nullptr ? std::atof(seconds) : 30.0) * FramesPerSecond);
    }

    // The module's figures: the mean over its kept channels that sound in the source.
    bool Measure(const std::string& inPath, bool inExtended, Figures& outFigures)
    {
        TestSupport::TempDirectory work;
        std::filesystem::create_directories(work.PathOf("drivers"));
        std::filesystem::copy_file(std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg", work.PathOf("drivers/qmrdriver11_00.prg"));
        std::filesystem::copy_file(inPath, work.PathOf("source.mod"));
        std::vector<std::string> arguments = { "source.mod", "song.qmr" };
        if (inExtended)
            arguments.insert(arguments.begin(), "/x");
        TestSupport::RunProgram(QMR_CONVERTER_PATH, arguments, work.GetPath());
        const auto image = Playback::SongImage::FromPrgFile(work.PathOf("song.qmr"));
        const auto entryPoints = image ? Playback::ReadDriverEntryPoints(*image) : std::nullopt;
        if (!entryPoints)
            return false;
        const auto channels = Playback::MeasureConversionLoudness(ReadFile(inPath), *image, *entryPoints, 4, FrameLimit());
        if (!channels)
            return false;
        Figures sum;
        for (const Playback::ChannelLoudness& channel : *channels)
        {
            if (channel.m_Agreement.m_SourceSounds == 0.0)
                continue;
            sum.Add({ channel.m_Agreement.m_Correlation, channel.m_Agreement.m_Sounding, channel.m_Agreement.m_SourceSounds,
                      channel.m_Agreement.m_OursSounds, 1 });
        }
        outFigures = sum.Mean();
        return sum.m_Count > 0;
    }

    void Report(benchmark::State& ioState, const std::string& inName, const Figures& inFigures)
    {
        std::printf("%-36s correlation %6.3f  agreement %5.1f%%  source sounds %5.1f%%  ours %5.1f%%\n", inName.c_str(), inFigures.m_Correlation,
                    100.0 * inFigures.m_Sounding, 100.0 * inFigures.m_SourceSounds, 100.0 * inFigures.m_OursSounds);
        ioState.counters["correlation"] = inFigures.m_Correlation;
        ioState.counters["agreement"] = inFigures.m_Sounding;
        ioState.counters["source_sounds"] = inFigures.m_SourceSounds;
        ioState.counters["ours_sounds"] = inFigures.m_OursSounds;
    }

    void ModuleLoudness(benchmark::State& ioState, const std::string& inPath, bool inExtended)
    {
        Figures figures;
        for (auto _ : ioState)
        {
            if (!Measure(inPath, inExtended, figures))
            {
                ioState.SkipWithError("the module did not convert or play");
                return;
            }
        }
        g_Totals[inExtended ? 1 : 0].Add(figures);
        Report(ioState, std::filesystem::path(inPath).filename().string() + (inExtended ? " /x" : ""), figures);
    }

    void MeanLoudness(benchmark::State& ioState, bool inExtended)
    {
        for (auto _ : ioState)
        {
        }
        const Figures& totals = g_Totals[inExtended ? 1 : 0];
        Report(ioState, "mean of " + std::to_string(totals.m_Count) + " modules" + (inExtended ? " /x" : ""), totals.Mean());
    }

    const bool Registered = [] {
        const char* corpus = std::getenv("QMR_MOD_CORPUS");
        if (corpus == nullptr || !std::filesystem::is_directory(corpus))
            return false;
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(corpus))
        {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char inChar) { return static_cast<char>(std::tolower(inChar)); });
            if (entry.is_regular_file() && extension == ".mod")
                paths.push_back(entry.path().string());
        }
        std::sort(paths.begin(), paths.end());
        for (const bool extended : { false, true })
        {
            for (const std::string& path : paths)
            {
                const std::string name = std::string("ModLoudness/") + (extended ? "Extended/" : "Plain/") + std::filesystem::path(path).filename().string();
                benchmark::RegisterBenchmark(name.c_str(), ModuleLoudness, path, extended)->Iterations(1)->Unit(benchmark::kSecond);
            }
            benchmark::RegisterBenchmark(extended ? "ModLoudness/Extended/Mean" : "ModLoudness/Plain/Mean", MeanLoudness, extended)->Iterations(1);
        }
        return true;
    }();
}
