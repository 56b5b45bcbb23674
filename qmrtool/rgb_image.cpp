/*
 * Keeps a picture as one flat byte array, draws into it and hands it to libpng to be encoded in
 * memory. Text goes through the rectangle fill, so clipping at the picture's edges is done in one
 * place. The encoder collects libpng's output through a write callback into a byte vector, and a
 * libpng error comes back through setjmp as an empty result.
 */
#include "qmrtool/rgb_image.h"

#include <png.h>

#include <algorithm>

#include "qmrtool/bitmap_font.h"

namespace QMRTool
{
    namespace
    {
        // libpng calls this for each piece of output. The I/O pointer is the vector that EncodePng
        // registered, so the pieces join up in writing order.
        void AppendToBuffer(png_structp inPng, png_bytep inData, png_size_t inLength)
        {
            auto* buffer = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(inPng));
            buffer->insert(buffer->end(), inData, inData + inLength);
        }

        void FlushNothing(png_structp) { }
    }

    // Sizes below 1 become 1, because PNG does not allow a width or height of zero. The body uses
    // the raised members, not the arguments.
    RgbImage::RgbImage(int inWidth, int inHeight, Rgb inBackground)
        : m_Width(std::max(inWidth, 1)), m_Height(std::max(inHeight, 1))
    {
        m_Pixels.resize(static_cast<std::size_t>(m_Width) * static_cast<std::size_t>(m_Height) * 3);
        FillRectangle(0, 0, m_Width, m_Height, inBackground);
    }

    // Does no clipping, unlike the drawing methods: the caller must keep 0 <= inX < width and 0 <=
    // inY < height. In a picture 10 wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
    Rgb RgbImage::GetPixel(int inX, int inY) const
    {
        const std::size_t offset = (static_cast<std::size_t>(inY) * static_cast<std::size_t>(m_Width) + static_cast<std::size_t>(inX)) * 3;
        return {m_Pixels[offset], m_Pixels[offset + 1], m_Pixels[offset + 2]};
    }

    void RgbImage::FillRectangle(int inX, int inY, int inWidth, int inHeight, Rgb inColour)
    {
        // Clips to the picture first, so the loops need no test per pixel: x -3 with width 5 fills
        // columns 0 and 1. A zero or negative size leaves right <= left or bottom <= top and draws
        // nothing.
        const int left = std::max(inX, 0);
        const int right = std::min(inX + inWidth, m_Width);
        const int top = std::max(inY, 0);
        const int bottom = std::min(inY + inHeight, m_Height);
        for (int y = top; y < bottom; ++y)
        {
            for (int x = left; x < right; ++x)
            {
                const std::size_t offset = (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) + static_cast<std::size_t>(x)) * 3;
                m_Pixels[offset] = inColour.m_Red;
                m_Pixels[offset + 1] = inColour.m_Green;
                m_Pixels[offset + 2] = inColour.m_Blue;
            }
        }
    }

    void RgbImage::DrawText(int inX, int inY, const std::string& inText, int inScale, Rgb inColour)
    {
        for (std::size_t index = 0; index < inText.size(); ++index)
        {
            // Each byte of the text takes one cell, so a letter of several UTF-8 bytes would take
            // several.
            const int left = inX + static_cast<int>(index) * BitmapFont::Advance * inScale;
            for (int row = 0; row < BitmapFont::GlyphHeight; ++row)
            {
                for (int column = 0; column < BitmapFont::GlyphWidth; ++column)
                {
                    if (BitmapFont::IsSet(inText[index], column, row))
                        FillRectangle(left + column * inScale, inY + row * inScale, inScale, inScale, inColour);
                }
            }
        }
    }

    // Counts a full advance for the last letter too, in step with how DrawText places letters;
    // empty text is 0 wide.
    int RgbImage::TextWidth(const std::string& inText, int inScale)
    {
        return static_cast<int>(inText.size()) * BitmapFont::Advance * inScale;
    }

    std::vector<std::uint8_t> RgbImage::EncodePng() const
    {
        std::vector<std::uint8_t> file;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png == nullptr)
            return {};
        png_infop info = png_create_info_struct(png);
        // libpng reports an error by jumping back to this setjmp, which then returns non-zero and
        // takes the clean-up path. It must therefore stand before the first call that writes. The
        // null test comes first because it needs no jump buffer.
        if (info == nullptr || setjmp(png_jmpbuf(png)) != 0)
        {
            png_destroy_write_struct(&png, &info);
            return {};
        }
        png_set_write_fn(png, &file, AppendToBuffer, FlushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(m_Width), static_cast<png_uint_32>(m_Height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Rows lie in memory top to bottom without padding, as libpng expects them, so row y
        // starts at y * width * 3.
        for (int y = 0; y < m_Height; ++y)
            png_write_row(png, const_cast<png_bytep>(m_Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) * 3));
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return file;
    }
}
