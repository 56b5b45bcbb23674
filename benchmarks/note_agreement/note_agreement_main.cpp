// Note-on agreement of converted MOD modules with their source: for every module of a folder,
// the share of the source's note-ons in the kept channels (libopenmpt stepped one tick at a
// time, channel 4 left out) that the converted song plays on the same frame, one frame either
// way, at the same pitch; with the plain conversion and with /x, per module and in total. Also
// the share of the source's row starts on which the song's driver starts a row as well (its row
// timer, DriverCommon word 14, has run out before that frame's update).
//
//     note_agreement <folder of .mod files> [seconds, 600 by default]

#include "playback/core_player.h"
#include "runtime/editor/driver/driver_info.h"
#include "playback/mod_timeline.h"
#include "playback/note_agreement.h"
#include "playback/song_image.h"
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
    constexpr int HighestNote = 0x5d;

    // A converted song played frame by frame: the SID registers and whether a row starts.
    struct Played
    {
        std::vector<Playback::SidRegisters> m_Frames;
        std::vector<bool> m_RowStarts;
    };

    struct Agreement
    {
        Playback::NoteAgreement m_NoteOns;
        Playback::NoteAgreement m_Rows;     // row starts counted as note-ons

        Agreement& operator+=(const Agreement& inOther)
        {
            m_NoteOns += inOther.m_NoteOns;
            m_Rows += inOther.m_Rows;
            return *this;
        }
    };

    constexpr int RowTimerWord = 4;     // DriverCommon word 14: the frames left of the row

    // The song the tool makes of the module, played for the frames; nothing when it refuses it.
    std::optional<Played> ConvertAndPlay(const std::vector<unsigned char>& inModule, bool inExtended, std::size_t inFrames)
    {
        const auto converted = TestSupport::ConvertModule(inModule, inExtended);
        if (!converted)
            return std::nullopt;
        const Playback::SongImage& song = converted->m_Song;
        const auto driver = Playback::ParseDriverInfo(song);
        if (!driver)
            return std::nullopt;
        const std::uint16_t rowTimer = driver->GetDriverCommon().m_TrackVariableAddresses[RowTimerWord];

        Playback::CorePlayer player(song, converted->m_EntryPoints);
        if (!player.Init().Succeeded())
            return std::nullopt;
        Played played;
        for (std::size_t frame = 0; frame < inFrames; ++frame)
        {
            played.m_RowStarts.push_back(player.Ram().Read(rowTimer) == 0);
            if (!player.Update().Succeeded())
                return std::nullopt;
            played.m_Frames.push_back(player.GetSidRegisters());
        }
        return played;
    }

    Agreement Measure(const Playback::ModTimeline& inTimeline, const Played& inPlayed)
    {
        Agreement agreement;
        agreement.m_NoteOns = Playback::MeasureNoteAgreement(inTimeline.GetNoteOns(), inPlayed.m_Frames, Playback::VoicesLeavingOut(4), 0, HighestNote);
        for (const Playback::ModRowStart& start : inTimeline.GetRowStarts())
        {
            ++agreement.m_Rows.m_SourceNoteOns;
            agreement.m_Rows.m_Agreeing += start.m_Tick < inPlayed.m_RowStarts.size() && inPlayed.m_RowStarts[start.m_Tick];
        }
        return agreement;
    }

    std::string Percent(const Playback::NoteAgreement& inAgreement)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%8.2f%%", 100.0 * inAgreement.Share());
        return text;
    }

    std::string Columns(const std::optional<Agreement>& inAgreement)
    {
        return inAgreement ? Percent(inAgreement->m_NoteOns) + " " + Percent(inAgreement->m_Rows) : "  refused   refused";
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

    const std::vector<std::filesystem::path> modules = TestSupport::ModFilesIn(inArguments[1]);

    Agreement totals[2];
    std::printf("%-48s %-19s %s\n", "", "plain", "/x");
    std::printf("%-38s %9s %9s %9s %9s %9s\n", "module", "note-ons", "note-ons", "rows", "note-ons", "rows");
    for (const std::filesystem::path& path : modules)
    {
        const std::vector<unsigned char> module = TestSupport::ReadWholeFile(path.string());
        const auto timeline = Playback::ModTimeline::Play(module, tickLimit);
        if (!timeline)
        {
            std::cout << path.filename().string() << ": libopenmpt cannot read it\n";
            continue;
        }
        std::optional<Agreement> results[2];
        for (const bool extended : { false, true })
        {
            const auto played = ConvertAndPlay(module, extended, timeline->GetTicks().size());
            if (played)
                results[extended] = Measure(*timeline, *played);
        }
        // The totals count only modules that both conversions take.
        if (results[0] && results[1])
        {
            totals[0] += *results[0];
            totals[1] += *results[1];
        }
        const std::size_t noteOns = results[1] ? results[1]->m_NoteOns.m_SourceNoteOns : results[0] ? results[0]->m_NoteOns.m_SourceNoteOns : 0;
        std::printf("%-38s %9zu %s %s\n", path.filename().string().c_str(), noteOns, Columns(results[0]).c_str(), Columns(results[1]).c_str());
    }
    std::printf("%-38s %9zu %s %s\n", "total", totals[1].m_NoteOns.m_SourceNoteOns, Columns(totals[0]).c_str(), Columns(totals[1]).c_str());
    return 0;
}
