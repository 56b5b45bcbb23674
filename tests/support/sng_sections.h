#pragma once

// Every section of a GoatTracker 2 song at once, read with the converter's own section reader,
// for checks that look at the whole song.
#include "converter/sng_song.h"

#include <vector>

namespace TestSupport
{
    struct SngSections
    {
        std::vector<Converter::SngBytes> m_OrderLists;
        Converter::SngInstruments m_Instruments;
        // Wave, pulse, filter and speed table.
        Converter::SngTable m_Tables[4];
        std::vector<Converter::SngPattern> m_Patterns;

        // False when the song ends before one of its sections does.
        bool Read(const std::vector<unsigned char>& inSong);
    };
}
