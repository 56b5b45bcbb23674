// Note-on agreement of converted MOD modules with their source: for every module of a folder,
// the share of the source's note-ons in the kept channels (libopenmpt stepped one tick at a
// time, channel 4 left out) that the converted song plays on the same frame, one frame either
// way, at the same pitch; with the plain conversion and with /x, per module and in total.
//
//     note_agreement <folder of .mod files> [seconds, 600 by default]

#include "playback/core_player.h"
#include "playback/mod_timeline.h"
#include "playback/note_agreement.h"
#include "playback/song_image.h"
#include "support/program_run.h"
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
    constexpr int HighestNote = 0x5d;

    // The song the tool makes of the module, played for the frames; nothing when it refuses it.
    std::optional<std::vector<Playback::SidRegisters>> ConvertAndPlay(const std::vector<unsigned char>& inModule, bool inExtended, std::size_t inFrames)
    {
        const TestSupport::TempDirectory work;
        work.WriteFile("song.mod", inModule);
        work.WriteFile("drivers/qmrdriver11_00.prg", TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg"));
        std::vector<std::string> arguments;
        if (inExtended)
            arguments.push_back("/x");
        arguments.push_back("song.mod");
        if (TestSupport::RunProgram(QMR_CONVERTER_PATH, arguments, work.GetPath()).m_ExitStatus != 0)
            return std::nullopt;

        const auto song = Playback::SongImage::FromPrg(TestSupport::ReadWholeFile(work.PathOf("song.qmr")));
        if (!song)
            return std::nullopt;
        const auto entry = Playback::ReadDriverEntryPoints(*song);
        if (!entry)
            return std::nullopt;
        const Playback::PlaybackRun run = Playback::PlayInCore(*song, *entry, inFrames);
        if (!run.Completed())
            return std::nullopt;
        return run.m_Frames;
    }

    std::string Percent(const std::optional<Playback::NoteAgreement>& inAgreement)
    {
        if (!inAgreement)
            return "   refused";
        char text[32];
        std::snprintf(text, sizeof text, "%9.2f%%", 100.0 * inAgreement->Share());
        return text;
    }
}

int main(int inArgumentCount, char* inArguments[])
{
    if (inArgumentCount < 2)
    {
        std::cerr << "usage: note_agreement <folder of .mod files> [seconds]\n";
        return 2;
    }
    const std::size_t tickLimit = static_cast<std::size_t>(inArgumentCount > 2 ? std::stoi(inArguments[2]) : 600) * FramesPerSecond;

    std::vector<std::filesystem::path> modules;
    for (const auto& entry : std::filesystem::directory_iterator(inArguments[1]))
    {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && extension == ".mod")
            modules.push_back(entry.path());
    }
    std::sort(modules.begin(), modules.end());

    const Playback::ChannelVoices voices = Playback::VoicesLeavingOut(4);
    Playback::NoteAgreement plainTotal;
    Playback::NoteAgreement extendedTotal;
    std::cout << "module                                  note-ons      plain         /x\n";
    for (const std::filesystem::path& path : modules)
    {
        const std::vector<unsigned char> module = TestSupport::ReadWholeFile(path.string());
        const auto timeline = Playback::ModTimeline::Play(module, tickLimit);
        if (!timeline)
        {
            std::cout << path.filename().string() << ": libopenmpt cannot read it\n";
            continue;
        }
        std::optional<Playback::NoteAgreement> results[2];
        for (const bool extended : { false, true })
        {
            const auto frames = ConvertAndPlay(module, extended, timeline->GetTicks().size());
            if (frames)
                results[extended] = Playback::MeasureNoteAgreement(timeline->GetNoteOns(), *frames, voices, 0, HighestNote);
        }
        // The totals count only modules that both conversions take.
        if (results[0] && results[1])
        {
            plainTotal += *results[0];
            extendedTotal += *results[1];
        }
        const std::size_t noteOns = results[1] ? results[1]->m_SourceNoteOns : results[0] ? results[0]->m_SourceNoteOns : 0;
        std::printf("%-38s %9zu %s %s\n", path.filename().string().c_str(), noteOns, Percent(results[0]).c_str(), Percent(results[1]).c_str());
    }
    std::printf("%-38s %9zu %s %s\n", "total", extendedTotal.m_SourceNoteOns, Percent(plainTotal).c_str(), Percent(extendedTotal).c_str());
    return 0;
}
