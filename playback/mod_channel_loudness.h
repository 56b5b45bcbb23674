#pragma once

// How loud one channel of a MOD module is on each tick as libopenmpt plays it with the other
// channels muted (its interactive extension), stepped one tick at a time. One tick is one frame
// of the converted song, whatever the module's BPM.
#include <cstddef>
#include <optional>
#include <vector>

#include "playback/loudness_agreement.h"
#include "playback/song_image.h"

namespace Playback
{
    // The RMS (full scale 1, around the tick's mean) of channel inChannel (0 to 3) alone in each
    // tick, for the module played once through, at most inTickLimit ticks; nothing when
    // libopenmpt cannot read the module.
    std::optional<std::vector<double>> PlayModChannelLoudness(const std::vector<unsigned char>& inModule, int inChannel, std::size_t inTickLimit);

    // The loudness agreement of one kept channel: the source channel alone (libopenmpt) against
    // the voice that plays it alone (libsidplayfp), frame by frame.
    struct ChannelLoudness
    {
        int m_Channel = 0;  // 0 to 3
        int m_Voice = 0;    // 0 to 2
        LoudnessAgreement m_Agreement;
    };

    // Every channel but inLeftOutChannel (1 to 4) in ascending order on voices 0, 1, 2, as the
    // MOD conversion places them, over at most inFrameLimit frames and no more than the source
    // plays; nothing when either player fails.
    std::optional<std::vector<ChannelLoudness>> MeasureConversionLoudness(const std::vector<unsigned char>& inModule, const SongImage& inSong,
                                                                          const DriverEntryPoints& inEntryPoints, int inLeftOutChannel,
                                                                          std::size_t inFrameLimit);
}
