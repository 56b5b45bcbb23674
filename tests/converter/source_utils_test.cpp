/*
 * Checks how a source file is recognised by its bytes and how SourceUtils ends the run when
 * something fails. A table of synthetic sources goes through IdentifyData, one named test per
 * entry. The remaining tests use a SourceUtils object: one loads a file from disk and identifies
 * it, the others expect exit code 1 and an exact error message from loading, converting or saving.
 */
#include <gtest/gtest.h>

#include "converter/qmr_interface.h"
#include "converter/source_utils.h"
#include "support/test_platform.h"
#include "support/temp_directory.h"

#include <string>
#include <vector>

namespace
{
    using Converter::SourceType;
    using Bytes = std::vector<unsigned char>;

    // A source of the given size, starting with the header text and carrying the tag at 1080.
    Bytes Source(std::size_t inSize, const std::string& inHeader, const std::string& inTag = {})
    {
        // The filler byte 0x20 matches neither a header nor a tag, so a source is recognised by
        // the given texts alone.
        Bytes bytes(inSize, 0x20);
        std::copy(inHeader.begin(), inHeader.begin() + static_cast<long>(std::min(inHeader.size(), inSize)), bytes.begin());
        // The tag fills bytes 1080 to 1083, so 1084 is the smallest size that holds it whole. At
        // size 1083 "M.K." is stored as "M.K".
        for (std::size_t index = 0; index < inTag.size() && 1080 + index < inSize; ++index)
            bytes[1080 + index] = static_cast<unsigned char>(inTag[index]);
        return bytes;
    }

    struct IdentifyCase
    {
        const char* m_Name;
        Bytes m_Source;
        SourceType m_Type;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // IdentifyCase. Without it a failure would print the case as raw bytes.
    void PrintTo(const IdentifyCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class IdentifyTest : public testing::TestWithParam<IdentifyCase>
    {
    };

    TEST_P(IdentifyTest, NamesTheFormatOfTheMagicBytes)
    {
        const IdentifyCase& testCase = GetParam();
        // In the empty case the size is 0 and data() may be null, so the size has to be checked
        // before a byte is read.
        EXPECT_EQ(Converter::SourceUtils::IdentifyData(testCase.m_Source.data(), static_cast<long long>(testCase.m_Source.size())), testCase.m_Type);
    }

    // The cases fix the rules at their limits: four bytes are enough for a song header, letter
    // case counts, and a tag has to be complete. When both marks are present the module tag wins,
    // but a tag that is not accepted, such as "8CHN", leaves the song header in force. The lambda
    // turns m_Name into the test name, so names must be unique and contain only letters, digits
    // and underscores.
    INSTANTIATE_TEST_SUITE_P(Sources, IdentifyTest,
        testing::Values(
            IdentifyCase { "Empty", {}, SourceType::Unidentified },
            IdentifyCase { "ThreeBytes", Source(3, "GTS"), SourceType::Unidentified },
            IdentifyCase { "HeaderOnly", Source(4, "GTS5"), SourceType::Sng },
            IdentifyCase { "SmallSong", Source(100, "GTS5"), SourceType::Sng },
            IdentifyCase { "Gts3", Source(100, "GTS3"), SourceType::Sng },
            IdentifyCase { "Gts4", Source(2000, "GTS4"), SourceType::Sng },
            IdentifyCase { "Gts2", Source(100, "GTS2"), SourceType::Unidentified },
            IdentifyCase { "LowerCaseHeader", Source(100, "gts5"), SourceType::Unidentified },
            IdentifyCase { "ModMK", Source(1084, "", "M.K."), SourceType::Mod },
            IdentifyCase { "ModFlt4", Source(1084, "", "FLT4"), SourceType::Mod },
            IdentifyCase { "Flt8HasEightChannels", Source(2000, "", "FLT8"), SourceType::Unidentified },
            IdentifyCase { "FltWithAnotherByte", Source(1084, "", std::string("FLT\xff", 4)), SourceType::Unidentified },
            IdentifyCase { "TagCutShort", Source(1083, "", "M.K."), SourceType::Unidentified },
            IdentifyCase { "FltCutShort", Source(1083, "", "FLT4"), SourceType::Unidentified },
            IdentifyCase { "MarkedMK", Source(1084, "", "M!K!"), SourceType::Unidentified },
            IdentifyCase { "FourChannels", Source(1084, "", "4CHN"), SourceType::Unidentified },
            IdentifyCase { "EightChannels", Source(1084, "", "8CHN"), SourceType::Unidentified },
            IdentifyCase { "EightChannelsWithSongHeader", Source(1084, "GTS5", "8CHN"), SourceType::Sng },
            IdentifyCase { "SongHeaderWithModTag", Source(1084, "GTS4", "M.K."), SourceType::Mod }),
        [](const testing::TestParamInfo<IdentifyCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    TEST(SourceUtils, IdentifiesTheLoadedFile)
    {
        TestSupport::TempDirectory directory;
        const std::string name = directory.WriteFile("tune.sng", Source(100, "GTS5"));
        // Loading and identifying get by without the two objects passed here as null.
        Converter::SourceUtils dispatcher(nullptr, nullptr);
        dispatcher.LoadFile(name);
        EXPECT_EQ(dispatcher.Identify(), SourceType::Sng);
    }

    TEST(SourceUtils, UnreadableSourceEndsTheRun)
    {
        TestSupport::TempDirectory directory;
        const std::string name = directory.PathOf("missing.mod");
        Converter::SourceUtils dispatcher(nullptr, nullptr);
        // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program,
        // and matches the pattern against the child's stderr. The anchors ^ and $ rule out further
        // output around the message.
        EXPECT_EXIT(dispatcher.LoadFile(name), testing::ExitedWithCode(1), "^ERROR: Could not load \"" + name + "\" file\\.\n$");
    }

    TEST(SourceUtils, UnidentifiedSourceEndsTheRun)
    {
        TestSupport::TempDirectory directory;
        const std::string name = directory.WriteFile("tune.sng", Source(100, "GTS2"));
        Converter::SourceUtils dispatcher(nullptr, nullptr);
        // Loading accepts unknown contents, so this call can stand outside the exit check. The run
        // ends in Convert.
        dispatcher.LoadFile(name);
        EXPECT_EXIT(dispatcher.Convert(4, 0, false), testing::ExitedWithCode(1), "^ERROR: Unidentified source file format\\.\n$");
    }

    TEST(SourceUtils, SongFileThatCannotBeSavedEndsTheRun)
    {
        // Declared before the interface that receives its address, so it is destroyed after it.
        TestSupport::TestPlatform platform;
        QMR::Interface songInterface(&platform);
        Converter::SourceUtils dispatcher(&songInterface, nullptr);
        EXPECT_EXIT(dispatcher.SaveFile("out.qmr"), testing::ExitedWithCode(1), "^\nERROR: Could not save \"out\\.qmr\" file\\.\n$");
    }
}
