#pragma once

// A song file loaded, its row clock worked out and its frames played on the own 6502, the
// per-frame register trace that the verbs read. Playing is bounded: every update must return
// within a PAL frame's cycles, and at most ten minutes of frames are played.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "playback/playback_run.h"
#include "qmrtool/song_clock.h"
#include "qmrtool/song_file.h"

namespace QMRTool
{
    // C64 PAL timing: frames of 19,656 cycles at 985,248 cycles a second.
    constexpr double PalFramesPerSecond = 985248.0 / 19656.0;
    // The longest span any verb plays or draws.
    constexpr std::uint32_t FrameLimit = 30075;  // ten minutes
    constexpr long SecondsLimit = 600;

    std::uint32_t SecondsToFrames(double inSeconds);
    double FramesToSeconds(std::uint32_t inFrames);
    // "m:ss", to the nearest whole second.
    std::string FormatMinutesSeconds(double inSeconds);
    std::string FormatFramesAsTime(std::uint32_t inFrames);

    // "C-4", "F#2": the name of a note in half steps above C-0; "---" for none (below 0).
    std::string NoteName(int inNote);

    class PlayedSong
    {
    public:
        // Loads the file and plays inFrames frames, or the song's length up to its loop when
        // not given (at least one frame, so that init and update are always tried). Null with
        // outError set when the file is not a playable song file.
        static std::unique_ptr<PlayedSong> Load(const std::string& inPath, Foundation::IPlatform* inPlatform,
                                                std::optional<std::uint32_t> inFrames, std::string& outError);

        const SongFile& Song() const { return *m_Song; }
        const SongClock& Clock() const { return m_Clock; }
        const Playback::PlaybackRun& Trace() const { return m_Trace; }
        std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(m_Trace.m_Frames.size()); }

    private:
        explicit PlayedSong(std::unique_ptr<SongFile> inSong) : m_Song(std::move(inSong)), m_Clock(*m_Song, FrameLimit) { }

        std::unique_ptr<SongFile> m_Song;
        SongClock m_Clock;
        Playback::PlaybackRun m_Trace;
    };
}
