/*
 * Checks how the names on a command line become a plan of conversions, each with a source, a
 * destination and, on a clash, the earlier source that holds that destination. PlanConversions
 * takes its folder test as a parameter, so these cases get their folders from the fixed set in
 * IsFolder instead of the machine they run on. The last test turns to IsExistingFolder, which
 * answers the same question from the file system, and gives it a temporary directory.
 */
#include <gtest/gtest.h>

#include "converter/conversion_plan.h"
#include "support/temp_directory.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
    using Converter::Conversion;

    // The folders that exist in these cases: "out", ".", "songs.d" and "/abs/dir".
    bool IsFolder(const std::string& inName)
    {
        // Names are matched exactly, so "new/" and "out/" are not in the set. The plan has to take
        // them as folders because of their trailing slash.
        static const std::set<std::string> Folders { "out", ".", "songs.d", "/abs/dir" };
        return Folders.count(inName) != 0;
    }

    // The names as typed and the plan they should give. m_IsBatch defaults to false, so rows with
    // a single source leave it out.
    struct PlanCase
    {
        const char* m_Name;
        std::vector<std::string> m_Names;
        std::vector<Conversion> m_Conversions;
        bool m_IsBatch = false;
    };

    // GoogleTest finds this overload by argument-dependent lookup and prints the case's name
    // instead of the raw bytes of the struct.
    void PrintTo(const PlanCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class PlanTest : public testing::TestWithParam<PlanCase>
    {
    };

    // Expectations from the command line as the README and the man page describe it.
    TEST_P(PlanTest, GivesTheConversionsOfTheNames)
    {
        const Converter::ConversionPlan plan = Converter::PlanConversions(GetParam().m_Names, IsFolder);
        EXPECT_EQ(plan.m_Error, "");
        EXPECT_EQ(plan.m_IsBatch, GetParam().m_IsBatch);
        // This has to stop the test on a mismatch, because the loop uses the plan's indices on the
        // expected list as well.
        ASSERT_EQ(plan.m_Conversions.size(), GetParam().m_Conversions.size());
        for (std::size_t index = 0; index < plan.m_Conversions.size(); ++index)
        {
            const Conversion& expected = GetParam().m_Conversions[index];
            EXPECT_EQ(plan.m_Conversions[index].m_Source, expected.m_Source) << index;
            EXPECT_EQ(plan.m_Conversions[index].m_Destination, expected.m_Destination) << index;
            EXPECT_EQ(plan.m_Conversions[index].m_DestinationTakenBy, expected.m_DestinationTakenBy) << index;
        }
    }

    // With more than one name, the last is the destination. A folder gets the source's base name
    // with its last extension replaced, so a.b/c.d.mod into songs.d gives songs.d/c.d.qmr; another
    // name is taken as a file, so other gives other.qmr. On a clash the later source names the
    // first holder: song.sng reports x/song.mod, not y/song.mod. The generator at the end uses
    // m_Name as the test name, so it must be unique and free of punctuation.
    INSTANTIATE_TEST_SUITE_P(Names, PlanTest,
        testing::Values(
            PlanCase { "Alone", { "dir/song.mod" }, { { "dir/song.mod", "dir/song.qmr", {} } } },
            PlanCase { "FileDestination", { "song.mod", "other" }, { { "song.mod", "other.qmr", {} } } },
            PlanCase { "ExistingFolder", { "dir/song.mod", "out" }, { { "dir/song.mod", "out/song.qmr", {} } } },
            PlanCase { "FolderWithADot", { "a.b/c.d.mod", "songs.d" }, { { "a.b/c.d.mod", "songs.d/c.d.qmr", {} } } },
            PlanCase { "TrailingSlash", { "song.mod", "new/" }, { { "song.mod", "new/song.qmr", {} } } },
            PlanCase { "WorkingDirectory", { "../tune", "." }, { { "../tune", "./tune.qmr", {} } } },
            PlanCase { "AbsoluteFolder", { "tune", "/abs/dir" }, { { "tune", "/abs/dir/tune.qmr", {} } } },
            PlanCase { "SourceWithTrailingSlash", { "odd/", "out/" }, { { "odd/", "out/odd.qmr", {} } } },
            PlanCase { "Batch", { "a.mod", "x/b.sng", "c", "out" },
                { { "a.mod", "out/a.qmr", {} }, { "x/b.sng", "out/b.qmr", {} }, { "c", "out/c.qmr", {} } }, true },
            PlanCase { "BatchIntoNewFolder", { "a.mod", "b.mod", "new/" },
                { { "a.mod", "new/a.qmr", {} }, { "b.mod", "new/b.qmr", {} } }, true },
            PlanCase { "BatchNameTakenTwice", { "x/song.mod", "y/song.mod", "song.sng", "other.mod", "out" },
                { { "x/song.mod", "out/song.qmr", {} }, { "y/song.mod", "out/song.qmr", "x/song.mod" },
                  { "song.sng", "out/song.qmr", "x/song.mod" }, { "other.mod", "out/other.qmr", {} } }, true }),
        [](const testing::TestParamInfo<PlanCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    // Only the last name decides whether several names are a batch.
    TEST(PlanConversions, SeveralSourcesNeedAFolderLast)
    {
        // In the second list "out" is a folder but stands in the middle, so it counts as a source
        // and c.qmr is still refused as the destination.
        for (const std::vector<std::string>& names : { std::vector<std::string> { "a.mod", "b.mod", "c" }, { "a.mod", "out", "c.qmr" } })
        {
            const Converter::ConversionPlan plan = Converter::PlanConversions(names, IsFolder);
            EXPECT_EQ(plan.m_Error, "ERROR: Several source files need a destination folder as the last name.");
            EXPECT_TRUE(plan.m_Conversions.empty());
        }
    }

    TEST(PlanConversions, AskTheFileSystemForFolders)
    {
        const TestSupport::TempDirectory directory;
        directory.WriteFile("file", std::string("x"));
        std::filesystem::create_directory(directory.PathOf("folder"));
        EXPECT_TRUE(Converter::IsExistingFolder(directory.PathOf("folder")));
        // A plain file exists but is no folder, so existence alone must not be enough.
        EXPECT_FALSE(Converter::IsExistingFolder(directory.PathOf("file")));
        EXPECT_FALSE(Converter::IsExistingFolder(directory.PathOf("missing")));
    }
}
