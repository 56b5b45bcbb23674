#pragma once

// A picture of 8-bit RGB pixels to draw into, and its encoding as a PNG file through libpng.
#include <cstdint>
#include <string>
#include <vector>

namespace QMRTool
{
    struct Rgb
    {
        std::uint8_t m_Red = 0;
        std::uint8_t m_Green = 0;
        std::uint8_t m_Blue = 0;

        bool operator==(const Rgb& inOther) const { return m_Red == inOther.m_Red && m_Green == inOther.m_Green && m_Blue == inOther.m_Blue; }
        bool operator!=(const Rgb& inOther) const { return !(*this == inOther); }
    };

    class RgbImage
    {
    public:
        RgbImage(int inWidth, int inHeight, Rgb inBackground);

        int GetWidth() const { return m_Width; }
        int GetHeight() const { return m_Height; }
        Rgb GetPixel(int inX, int inY) const;

        // Pixels outside the picture are left out.
        void FillRectangle(int inX, int inY, int inWidth, int inHeight, Rgb inColour);
        // Text in the bitmap font, each font pixel drawn as inScale by inScale pixels.
        void DrawText(int inX, int inY, const std::string& inText, int inScale, Rgb inColour);
        static int TextWidth(const std::string& inText, int inScale);

        // The PNG file's bytes; empty when libpng fails.
        std::vector<std::uint8_t> EncodePng() const;

    private:
        int m_Width;
        int m_Height;
        std::vector<std::uint8_t> m_Pixels;  // row by row, three bytes a pixel
    };
}
