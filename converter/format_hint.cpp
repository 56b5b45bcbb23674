#include "converter/format_hint.h"

#include <cstring>

namespace Converter
{
    namespace
    {
        const char* const OtherFormatsTail = "; only 4-channel MOD modules and GoatTracker 2 songs convert.";

        bool HasTag(const unsigned char* inData, long long inDataSize, long long inOffset, const char* inTag)
        {
            const std::size_t length = std::strlen(inTag);
            return inDataSize >= inOffset + static_cast<long long>(length) && std::memcmp(inData + inOffset, inTag, length) == 0;
        }

        bool IsDigit(unsigned char inByte)
        {
            return inByte >= '0' && inByte <= '9';
        }

        // The channel count a MOD tag at offset 1080 stands for, or 0 for a tag of no known
        // MOD variant. "xCHN" and "xxCH" carry the count in their digits.
        int ChannelsOfTag(const unsigned char* inTag)
        {
            if (IsDigit(inTag[0]) && std::memcmp(inTag + 1, "CHN", 3) == 0)
                return inTag[0] - '0';
            if (IsDigit(inTag[0]) && IsDigit(inTag[1]) && std::memcmp(inTag + 2, "CH", 2) == 0)
                return (inTag[0] - '0') * 10 + (inTag[1] - '0');
            for (const char* eightChannels : { "FLT8", "CD81", "OKTA", "OCTA" })
            {
                if (std::memcmp(inTag, eightChannels, 4) == 0)
                    return 8;
            }
            return 0;
        }

        // "a" or "an", as the count is spoken: an 8-, an 11-, an 18-, an 80- to 89-channel module.
        const char* ArticleFor(int inCount)
        {
            const bool vowel = inCount == 8 || inCount == 11 || inCount == 18 || (inCount >= 80 && inCount <= 89);
            return vowel ? "an" : "a";
        }

        std::string DescribeModTag(const unsigned char* inTag)
        {
            const std::string tag(reinterpret_cast<const char*>(inTag), 4);
            // Four channels under a tag the conversion does not take: "4CHN", and "M!K!" for
            // modules of more than 64 patterns.
            if (tag == "4CHN" || tag == "04CH")
                return "The file is a 4-channel MOD module tagged " + tag + "; only the tags M.K. and FLT4 convert.";
            if (tag == "M!K!")
                return "The file is a MOD module of more than 64 patterns (M!K!); only the tags M.K. and FLT4 convert.";
            const int channels = ChannelsOfTag(inTag);
            if (channels == 0)
                return {};
            return std::string("The file is ") + ArticleFor(channels) + " " + std::to_string(channels) + "-channel MOD module (" + tag
                + "); only 4-channel modules convert.";
        }
    }

    std::string DescribeUnconvertedFormat(const unsigned char* inData, long long inDataSize)
    {
        if (inDataSize >= 1084)
        {
            const std::string mod = DescribeModTag(inData + 1080);
            if (!mod.empty())
                return mod;
        }
        if (HasTag(inData, inDataSize, 0, "Extended Module: "))
            return std::string("The file is an XM module (Extended Module)") + OtherFormatsTail;
        if (HasTag(inData, inDataSize, 0, "IMPM"))
            return std::string("The file is an IT module (IMPM)") + OtherFormatsTail;
        if (HasTag(inData, inDataSize, 44, "SCRM"))
            return std::string("The file is an S3M module (SCRM)") + OtherFormatsTail;
        if (HasTag(inData, inDataSize, 0, "GTS!"))
            return "The file is a GoatTracker 1 song (GTS!); only GoatTracker 2 songs (GTS3 to GTS5) convert.";
        // A song file is a C64 program whose image begins with the driver's identifying word.
        if (HasTag(inData, inDataSize, 2, "\x37\x13"))
            return "The file is a song file of this tool already (a .qmr file); it needs no conversion.";
        return {};
    }
}
