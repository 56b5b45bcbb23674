#pragma once

// Songs for measuring the player's cost: one that keeps the player as busy as music gets (three
// voices with hard restart, wave and pulse programs and an arpeggio or vibrato on every row, and
// the filter program sweeping) for the worst frame, and silent ones for the cost of doing nothing.
#include <optional>

#include "playback/song_image.h"

namespace Playback
{
    // The driver image with the busy song's tables, sequences and order lists written to the
    // places its descriptor blocks name; nothing when the image is not a valid driver.
    std::optional<SongImage> MakeBusySong(const SongImage& inDriver);

    // The driver image as shipped, whose three order lists play one rest row over and over; or,
    // with inOrderListsLoop false, whose order lists end after it.
    std::optional<SongImage> MakeSilentSong(const SongImage& inDriver, bool inOrderListsLoop);
}
