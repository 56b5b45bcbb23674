// Loudness agreement of converted MOD modules with their source: for every module of a folder
// and every kept channel (channel 4 left out), the source channel alone as libopenmpt plays it
// one tick at a time against the voice that plays it alone as libsidplayfp plays it one frame at
// a time, each in dB of its own peak with a floor at -40 dB: (a) the correlation of the two
// envelopes over the frames where either is above the floor, (b) the share of frames where both
// are above -30 dB or both below. A module's figures are the mean over its kept channels that
// sound in the source; with the plain conversion and with /x, per module and their mean.
//
//     loudness_agreement <folder of .mod files> [seconds, 30 by default]

#include "playback/mod_channel_loudness.h"
#include "support/converted_module.h"
#include "support/temp_directory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace
{
    constexpr int FramesPerSecond = 50;
    constexpr int LeftOutChannel = 4;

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

    // The module's figures as the tool converts it; nothing when it refuses it or a player fails.
    std::optional<Figures> ConvertAndMeasure(const std::vector<unsigned char>& inModule, bool inExtended, std::size_t inFrames)
    {
        const auto converted = TestSupport::ConvertModule(inModule, inExtended);
        if (!converted)
            return std::nullopt;
        const auto channels = Playback::MeasureConversionLoudness(inModule, converted->m_Song, converted->m_EntryPoints, LeftOutChannel, inFrames);
        if (!channels)
            return std::nullopt;

        Figures sum;
        for (const Playback::ChannelLoudness& channel : *channels)
        {
            const Playback::LoudnessAgreement& agreement = channel.m_Agreement;
            if (agreement.m_SourceSounds > 0.0)
                sum.Add({ agreement.m_Correlation, agreement.m_Sounding, agreement.m_SourceSounds, agreement.m_OursSounds, 1 });
        }
        return sum.Mean();
    }

    std::string Columns(const std::optional<Figures>& inFigures)
    {
        if (!inFigures)
            return "    refused                         ";
        char text[64];
        std::snprintf(text, sizeof text, "%7.3f %7.1f%% %7.1f%% %7.1f%%", inFigures->m_Correlation, 100.0 * inFigures->m_Sounding,
                      100.0 * inFigures->m_SourceSounds, 100.0 * inFigures->m_OursSounds);
        return text;
    }
}

int main(int inArgumentCount, char* inArguments[])
{
    if (inArgumentCount < 2)
    {
        std::cerr << "usage: loudness_agreement <folder of .mod files> [seconds]\n";
        return 2;
    }
    const std::size_t frames = static_cast<std::size_t>(inArgumentCount > 2 ? std::stoi(inArguments[2]) : 30) * FramesPerSecond;

    const std::vector<std::filesystem::path> modules = TestSupport::ModFilesIn(inArguments[1]);

    Figures totals[2];
    std::printf("%-34s %-36s %s\n", "", "plain", "/x");
    std::printf("%-34s %36s %36s\n", "module", "correl.    agree.   source     ours", "correl.    agree.   source     ours");
    for (const std::filesystem::path& path : modules)
    {
        const std::vector<unsigned char> module = TestSupport::ReadWholeFile(path.string());
        std::optional<Figures> results[2];
        for (const bool extended : { false, true })
            results[extended] = ConvertAndMeasure(module, extended, frames);
        // The means count only modules that both conversions take.
        if (results[0] && results[1])
        {
            totals[0].Add(*results[0]);
            totals[1].Add(*results[1]);
        }
        std::printf("%-34s %s %s\n", path.filename().string().c_str(), Columns(results[0]).c_str(), Columns(results[1]).c_str());
        std::fflush(stdout);
    }
    const std::string mean = "mean of " + std::to_string(totals[1].m_Count) + " modules";
    std::printf("%-34s %s %s\n", mean.c_str(), Columns(totals[0].Mean()).c_str(), Columns(totals[1].Mean()).c_str());
    return 0;
}
