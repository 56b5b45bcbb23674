#pragma once

// A 5 by 7 pixel font for the texts drawn into pictures; lower-case letters draw as upper-case
// ones and characters it lacks as "?".
#include <cstdint>

namespace QMRTool
{
    namespace BitmapFont
    {
        constexpr int GlyphWidth = 5;
        constexpr int GlyphHeight = 7;
        constexpr int Advance = GlyphWidth + 1;  // one blank column between characters

        bool IsSet(char inCharacter, int inColumn, int inRow);
    }
}
