#pragma once

// A song that keeps the player as busy as music gets: three voices with hard restart, wave and
// pulse programs and an arpeggio or vibrato on every row, and the filter program sweeping, for
// measuring the cost of the worst frame.
#include <optional>

#include "playback/song_image.h"

namespace Playback
{
    // The driver image with the busy song's tables, sequences and order lists written to the
    // places its descriptor blocks name; nothing when the image is not a valid driver.
    std::optional<SongImage> MakeBusySong(const SongImage& inDriver);
}
