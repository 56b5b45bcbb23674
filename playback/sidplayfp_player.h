#pragma once

// Plays a song image through libsidplayfp as a PSID file, the way SID players do, and reads
// the SID registers after each call of the play routine.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "playback/playback_run.h"
#include "playback/song_image.h"

namespace Playback
{
    // The PSID's play routine is a short wrapper appended behind the image that calls update and
    // marks each call in two unused SID registers, so that every state read between two calls is
    // known to be the one after a given update; its init routine clears the SID registers first
    // and then runs init.
    PlaybackRun PlayInSidplayfp(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount);

    // The same with only voice inVoice (0 to 2) heard, the others muted; the run also holds each
    // frame's loudness (the RMS of the output from its update to the next around its mean,
    // full scale 1).
    PlaybackRun PlayVoiceInSidplayfp(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount, int inVoice);

    // What libsidplayfp sounds: its mono output at SampleRate, and for each frame the count of
    // samples rendered up to the last read that still showed the state ahead of its update, so
    // that the update ended within the next SamplesPerRead samples.
    struct RenderedPlayback
    {
        static constexpr unsigned SampleRate = 44100;
        static constexpr unsigned SamplesPerRead = 224;

        PlaybackRun m_Run;
        std::vector<std::int16_t> m_Samples;
        std::vector<std::size_t> m_SamplesBeforeUpdate;  // per frame
    };

    RenderedPlayback RenderInSidplayfp(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount);
}
