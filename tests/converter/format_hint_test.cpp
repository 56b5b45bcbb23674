/*
 * Checks the sentence the converter gives for a file it does not convert, or the empty string when
 * it has none to give. Each case builds a small file in memory, zero bytes with a short
 * identifying text at the offset where the format keeps it. One parameterized test hands the bytes
 * and their size to the converter and compares the whole sentence, so a change of wording there
 * has to be repeated in the table of cases.
 */
#include <gtest/gtest.h>

#include "converter/format_hint.h"

#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<unsigned char>;

    // A file of the given size with the text at the offset, the rest zero bytes.
    Bytes FileWith(std::size_t inSize, std::size_t inOffset, const std::string& inText)
    {
        Bytes bytes(inSize, 0);
        // Text that runs past the file's end is cut there. With size 1083 and offset 1080, "8CHN"
        // leaves only "8CH", which is how the cases of shortened tags are made.
        for (std::size_t index = 0; index < inText.size() && inOffset + index < inSize; ++index)
            bytes[inOffset + index] = static_cast<unsigned char>(inText[index]);
        return bytes;
    }

    struct HintCase
    {
        // Doubles as the test's name through the generator that closes the suite, so it must be
        // unique and hold only letters, digits and underscores.
        const char* m_Name;
        Bytes m_File;
        // The complete expected sentence, empty where no hint is due.
        std::string m_Hint;
    };

    // GoogleTest finds this overload by argument-dependent lookup and prints the name; without it
    // a failing case would be shown as the raw bytes of the struct.
    void PrintTo(const HintCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class FormatHintTest : public testing::TestWithParam<HintCase>
    {
    };

    TEST_P(FormatHintTest, NamesWhatTheFileIs)
    {
        const Bytes& file = GetParam().m_File;
        // The size travels with the pointer because the bytes have no terminator; in the empty
        // case data() may be null and the size is 0.
        EXPECT_EQ(Converter::DescribeUnconvertedFormat(file.data(), static_cast<long long>(file.size())), GetParam().m_Hint);
    }

    const std::string OtherFormats = "; only 4-channel MOD modules and GoatTracker 2 songs convert.";

    // The magic bytes as the formats' own documentation places them: a MOD's tag at 1080 (with
    // the channel count in "xCHN" and "xxCH" tags), XM's "Extended Module: " and IT's "IMPM" at
    // 0, S3M's "SCRM" at 44, GoatTracker 1's "GTS!" at 0; a song file of this tool is a C64
    // program whose image begins with the driver's word $1337.
    INSTANTIATE_TEST_SUITE_P(Formats, FormatHintTest,
        testing::Values(
            HintCase { "SixChannels", FileWith(2000, 1080, "6CHN"), "The file is a 6-channel MOD module (6CHN); only 4-channel modules convert." },
            HintCase { "EightChannels", FileWith(2000, 1080, "8CHN"), "The file is an 8-channel MOD module (8CHN); only 4-channel modules convert." },
            HintCase { "Flt8", FileWith(2000, 1080, "FLT8"), "The file is an 8-channel MOD module (FLT8); only 4-channel modules convert." },
            HintCase { "Okta", FileWith(2000, 1080, "OKTA"), "The file is an 8-channel MOD module (OKTA); only 4-channel modules convert." },
            HintCase { "TwoChannels", FileWith(2000, 1080, "2CHN"), "The file is a 2-channel MOD module (2CHN); only 4-channel modules convert." },
            HintCase { "SixteenChannels", FileWith(2000, 1080, "16CH"), "The file is a 16-channel MOD module (16CH); only 4-channel modules convert." },
            HintCase { "ElevenChannels", FileWith(2000, 1080, "11CH"), "The file is an 11-channel MOD module (11CH); only 4-channel modules convert." },
            HintCase { "FourChannelTag", FileWith(2000, 1080, "4CHN"), "The file is a 4-channel MOD module tagged 4CHN; only the tags M.K. and FLT4 convert." },
            HintCase { "ManyPatterns", FileWith(2000, 1080, "M!K!"), "The file is a MOD module of more than 64 patterns (M!K!); only the tags M.K. and FLT4 convert." },
            HintCase { "TagCutShort", FileWith(1083, 1080, "8CHN"), "" },
            HintCase { "Xm", FileWith(400, 0, "Extended Module: tune"), "The file is an XM module (Extended Module)" + OtherFormats },
            HintCase { "XmCutShort", FileWith(10, 0, "Extended Module: "), "" },
            HintCase { "S3m", FileWith(400, 44, "SCRM"), "The file is an S3M module (SCRM)" + OtherFormats },
            HintCase { "It", FileWith(400, 0, "IMPM"), "The file is an IT module (IMPM)" + OtherFormats },
            HintCase { "GoatTracker1", FileWith(400, 0, "GTS!"), "The file is a GoatTracker 1 song (GTS!); only GoatTracker 2 songs (GTS3 to GTS5) convert." },
            HintCase { "SongFile", FileWith(400, 0, "\x01\x10\x37\x13"), "The file is a song file of this tool already (a .qmr file); it needs no conversion." },
            HintCase { "Empty", {}, "" },
            HintCase { "Text", FileWith(2000, 0, "plain text"), "" },
            HintCase { "OtherTag", FileWith(2000, 1080, "ABCD"), "" },
            HintCase { "OlderSongFormat", FileWith(100, 0, "GTS2"), "" }),
        [](const testing::TestParamInfo<HintCase>& inInfo) { return std::string(inInfo.param.m_Name); });
}
