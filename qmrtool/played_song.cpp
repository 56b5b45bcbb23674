/*
 * Converts between seconds and frames, formats times and notes as text, and builds a song that has
 * already been played through. Load runs in stages that feed each other: the file gives the row
 * clock, the clock gives the default span, and the span bounds the emulated run. A caller gets
 * either a complete PlayedSong or null with the error text set.
 */
#include "qmrtool/played_song.h"

#include <algorithm>
#include <cmath>

#include "playback/core_player.h"

namespace QMRTool
{
    std::uint32_t SecondsToFrames(double inSeconds)
    {
        // Rounds to the nearest frame: 10 seconds at about 50.12 frames a second give 501 frames,
        // and 600 seconds give 30075, the frame limit.
        return static_cast<std::uint32_t>(std::lround(inSeconds * PalFramesPerSecond));
    }

    double FramesToSeconds(std::uint32_t inFrames)
    {
        return inFrames / PalFramesPerSecond;
    }

    std::string FormatFramesAsTime(std::uint32_t inFrames)
    {
        return FormatMinutesSeconds(FramesToSeconds(inFrames));
    }

    std::string FormatMinutesSeconds(double inSeconds)
    {
        // Rounding comes before the split into minutes, so 59.6 seconds become 60 and read "1:00"
        // rather than "0:60".
        const auto seconds = static_cast<unsigned long>(std::lround(inSeconds));
        const std::string secondsText = std::to_string(seconds % 60);
        return std::to_string(seconds / 60) + ":" + (secondsText.size() < 2 ? "0" : "") + secondsText;
    }

    std::string NoteName(int inNote)
    {
        static const char* const Names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
        if (inNote < 0)
            return "---";
        // Note 30 gives 30 % 12 = 6 and 30 / 12 = 2, so "F#2".
        return Names[inNote % 12] + std::to_string(inNote / 12);
    }

    std::unique_ptr<PlayedSong> PlayedSong::Load(const std::string& inPath, Foundation::IPlatform* inPlatform,
                                                 std::optional<std::uint32_t> inFrames, std::string& outError)
    {
        std::unique_ptr<SongFile> song = SongFile::Load(inPath, inPlatform, outError);
        if (song == nullptr)
            return nullptr;

        std::unique_ptr<PlayedSong> played(new PlayedSong(std::move(song)));
        // The constructor has already walked the row clock, so the loop frame is known before
        // anything is played. It is 0 when no track has a row, and the clamp lifts that to 1.
        const std::uint32_t frames = std::clamp<std::uint32_t>(inFrames.value_or(played->m_Clock.GetLoopFrame()), 1, FrameLimit);
        played->m_Trace = Playback::PlayInCore(played->Song().GetImage(), played->Song().GetEntryPoints(), frames);
        if (!played->m_Trace.Completed())
        {
            outError = "\"" + inPath + "\" does not play: " + played->m_Trace.m_Failure + ".";
            return nullptr;
        }
        return played;
    }
}
