/*
 * Checks the Linux platform against the real file system: its list of drives, the search for the
 * home directory, the names counted as system files, and changes of the current directory. The
 * fixture puts each test into a fresh working directory, which a platform built there lists as its
 * last drive. Most tests pass the home directory in as text, so that their results do not depend
 * on the user who runs them. Tests of failure also look at where the process stands afterwards.
 */
#include <gtest/gtest.h>

#include "foundation/platform/linux/platform_linux.h"
#include "support/temp_directory.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    // Runs each test in a fresh working directory and returns to the old one afterwards.
    class PlatformLinuxTest : public testing::Test
    {
    protected:
        // Stops below the count, because asking for the name at the count itself ends the program.
        static std::vector<std::string> DriveNames(const Foundation::IPlatform& inPlatform)
        {
            std::vector<std::string> names;
            for (unsigned int drive = 0; drive < inPlatform.Storage_GetLogicalDrivesCount(); ++drive)
                names.push_back(inPlatform.Storage_GetLogicalDriveName(drive));
            return names;
        }

        // Must be declared before the change into it: members are built in this order and
        // destroyed in reverse, so the process has left the directory by the time it is cleaned
        // up.
        TestSupport::TempDirectory m_WorkingDirectory;
        TestSupport::CurrentDirectoryChange m_InWorkingDirectory { m_WorkingDirectory.GetPath() };
    };

    TEST_F(PlatformLinuxTest, DriveListWithHomeDirectory)
    {
        const Foundation::PlatformLinux platform(std::string("/home/u"));
        const std::string& work = m_WorkingDirectory.GetPath();
        // Two fixed places, the home directory with three folders in it, and the working directory
        // make 7. The test creates none of the home folders, so they are listed without regard to
        // their existence.
        EXPECT_EQ(platform.Storage_GetLogicalDrivesCount(), 7u);
        EXPECT_EQ(DriveNames(platform), (std::vector<std::string> { "/mnt", "/Media", "/home/u", "/home/u/Desktop", "/home/u/Music", "/home/u/Documents", work }));
        EXPECT_EQ(platform.Storage_GetStartupPath(), "/home/u");
    }

    TEST_F(PlatformLinuxTest, DriveListWithoutHomeDirectory)
    {
        const Foundation::PlatformLinux platform(std::string {});
        EXPECT_EQ(platform.Storage_GetLogicalDrivesCount(), 3u);
        // Without a home directory its four entries drop out, 7 - 4 = 3, rather than turning into
        // paths such as "/Desktop".
        EXPECT_EQ(DriveNames(platform), (std::vector<std::string> { "/mnt", "/Media", m_WorkingDirectory.GetPath() }));
        EXPECT_EQ(platform.Storage_GetStartupPath(), "");
    }

    TEST_F(PlatformLinuxTest, ProcessUserHomeIsTheStartupPathAndInTheList)
    {
        // An argument count of 0 with just the closing null pointer, as in an empty argv.
        char* arguments[] = { nullptr };
        const Foundation::PlatformLinux platform(0, arguments);
        const std::string home = platform.Storage_GetStartupPath();
        const std::vector<std::string> names = DriveNames(platform);
        // The home directory here depends on the account running the test, so the expected list is
        // built from what the platform reports, and having none is accepted too.
        if (home.empty())
            EXPECT_EQ(names.size(), 3u);
        else
            EXPECT_EQ(names, (std::vector<std::string> { "/mnt", "/Media", home, home + "/Desktop", home + "/Music", home + "/Documents", m_WorkingDirectory.GetPath() }));
    }

    // Entries in the format of passwd(5): name:password:uid:gid:gecos:home:shell. HOME, as a
    // login sets it, comes first; the password entry stands in only where HOME is unset or empty.
    TEST_F(PlatformLinuxTest, HomeDirectoryComesFromHomeOrElseTheUsersEntryInThePasswordFile)
    {
        // The entries differ on purpose: two share user id 1000, so their order decides, and empty
        // fields between colons must still be counted for the home directory to be found in sixth
        // place.
        const std::string passwords = m_WorkingDirectory.WriteFile("passwd",
            "root:x:0:0:root:/root:/bin/bash\n"
            "u:x:1000:1000:U,,,:/home/u:/bin/sh\n"
            "again:x:1000:1000::/home/again:/bin/sh\n"
            "nohome:x:1001:1001:::/bin/sh\n");
        const struct
        {
            const char* m_HomeVariable;
            unsigned int m_UserId;
            const char* m_Home;
        } cases[] = {
            { "/home/elsewhere", 0, "/home/elsewhere" }, // HOME wins over the entry
            { "/home/elsewhere", 4242, "/home/elsewhere" },
            { nullptr, 0, "/root" },
            { "", 0, "/root" },                          // an empty HOME counts as unset
            { nullptr, 1000, "/home/u" },                // the first entry of a user id counts
            { nullptr, 1001, "" },                       // an entry without a home directory
            { nullptr, 4242, "" },                       // no entry at all
        };
        for (const auto& test : cases)
        {
            EXPECT_EQ(Foundation::PlatformLinux::FindHomeDirectory(test.m_HomeVariable, test.m_UserId, passwords), test.m_Home)
                << "HOME " << (test.m_HomeVariable == nullptr ? "unset" : test.m_HomeVariable) << ", user id " << test.m_UserId;
        }
        // User id 0 has an entry in the file above, so the empty result here comes from the
        // missing file.
        EXPECT_EQ(Foundation::PlatformLinux::FindHomeDirectory(nullptr, 0, m_WorkingDirectory.PathOf("missing")), "");
    }

    TEST_F(PlatformLinuxTest, DriveIndexPastTheListStopsTheProgram)
    {
        const Foundation::PlatformLinux platform(std::string {});
        // Three drives have indexes 0 to 2, so 3 is the first one refused. The text is a regular
        // expression matched against the dying process's standard error, hence the escaped
        // parentheses.
        EXPECT_DEATH(platform.Storage_GetLogicalDriveName(3), "inLogicalDrive < m_LogicalDrivesList.size\\(\\)");
    }

    TEST_F(PlatformLinuxTest, WorkingDirectoryStaysAndRelativeDriverNameIsFound)
    {
        m_WorkingDirectory.WriteFile("drivers/qmrdriver11_00.prg", "driver");
        const Foundation::PlatformLinux platform(std::string("/home/u"));
        EXPECT_EQ(fs::current_path(), fs::path(m_WorkingDirectory.GetPath()));
        // A doubled slash counts as one in a path. The plain fopen resolves the name from the
        // current directory, so it finds the file just because construction did not move the
        // process elsewhere.
        std::FILE* file = std::fopen("drivers//qmrdriver11_00.prg", "rb");
        EXPECT_NE(file, nullptr);
        if (file != nullptr)
            std::fclose(file);
    }

    TEST_F(PlatformLinuxTest, RemovedWorkingDirectoryFailsConstruction)
    {
        const std::string gone = m_WorkingDirectory.PathOf("gone");
        fs::create_directory(gone);
        fs::current_path(gone);
        // Linux lets a directory be removed while a process stands in it; asking for the current
        // path fails from then on, and the platform needs that path for its drive list.
        fs::remove(gone);
        EXPECT_THROW(Foundation::PlatformLinux(std::string("/home/u")), std::system_error);
    }

    TEST_F(PlatformLinuxTest, SystemFilesAreDotNamesOtherThanDotAndDotDot)
    {
        const Foundation::PlatformLinux platform(std::string {});
        // What follows the last slash decides: "a/.b/c" is judged by "c", and "dir/" or ".hidden/"
        // by an empty name, which is no system file.
        const std::pair<const char*, bool> cases[] = {
            { ".hidden", true },
            { "/a/b/.x", true },
            { "a//.x", true },
            { ".x.y", true },
            { "...", true },
            { ".", false },
            { "..", false },
            { "a/b", false },
            { "a/.b/c", false },
            { "dir/", false },
            { ".hidden/", false },
            { "a/..", false },
            { "", false },
            { "/", false },
        };
        for (const auto& [path, expected] : cases)
            EXPECT_EQ(platform.Storage_IsSystemFile(path), expected) << path;
    }

    TEST_F(PlatformLinuxTest, SetCurrentPathEntersListableDirectories)
    {
        const Foundation::PlatformLinux platform(std::string {});
        m_WorkingDirectory.WriteFile("songs/a.mod", "x");
        fs::create_directory(m_WorkingDirectory.PathOf("empty"));

        EXPECT_TRUE(platform.Storage_SetCurrentPath(m_WorkingDirectory.GetPath() + "//songs"));
        EXPECT_EQ(fs::current_path(), fs::path(m_WorkingDirectory.PathOf("songs")));
        // Relative to songs, entered just above, so this step depends on the first. It also shows
        // that a directory without entries can be entered.
        EXPECT_TRUE(platform.Storage_SetCurrentPath("../empty"));
        EXPECT_EQ(fs::current_path(), fs::path(m_WorkingDirectory.PathOf("empty")));
    }

    TEST_F(PlatformLinuxTest, SetCurrentPathFailureKeepsTheCurrentDirectory)
    {
        const Foundation::PlatformLinux platform(std::string {});
        const std::string file = m_WorkingDirectory.WriteFile("file", "x");
        // Nothing there, a file instead of a directory, and an empty path. The position is checked
        // after each, so that a later case cannot hide a move made by an earlier one.
        for (const std::string& path : { m_WorkingDirectory.PathOf("missing"), file, std::string() })
        {
            EXPECT_FALSE(platform.Storage_SetCurrentPath(path)) << path;
            EXPECT_EQ(fs::current_path(), fs::path(m_WorkingDirectory.GetPath())) << path;
        }
    }

    TEST_F(PlatformLinuxTest, SetCurrentPathFailsWhenTheCurrentDirectoryIsGone)
    {
        const Foundation::PlatformLinux platform(std::string {});
        const std::string gone = m_WorkingDirectory.PathOf("gone");
        fs::create_directory(gone);
        fs::create_directory(m_WorkingDirectory.PathOf("target"));
        // Enters the directory before it is removed, as it could not be entered afterwards. At the
        // end of the test this object goes first, while the fixture's working directory still
        // exists to return to.
        const TestSupport::CurrentDirectoryChange inGone(gone);
        fs::remove(gone);

        // The target itself exists and could be entered, so the refusal is due to the lost current
        // directory, to which there would be no way back.
        EXPECT_FALSE(platform.Storage_SetCurrentPath(m_WorkingDirectory.PathOf("target")));
        std::error_code error;
        // The overload with an error code returns an empty path where the other would throw, and
        // an empty path differs from the target as well.
        EXPECT_NE(fs::current_path(error), fs::path(m_WorkingDirectory.PathOf("target")));
    }

    TEST_F(PlatformLinuxTest, SetCurrentPathFailsForADirectoryThatCannotBeListed)
    {
        if (geteuid() == 0)
            GTEST_SKIP() << "the superuser lists every directory";
        const std::string locked = m_WorkingDirectory.PathOf("locked");
        fs::create_directory(locked);
        // Mode 0311 gives the owner write and execute but not read permission: the directory can
        // be entered but not listed, so a bare chdir would succeed.
        chmod(locked.c_str(), 0311);
        const Foundation::PlatformLinux platform(std::string {});

        EXPECT_FALSE(platform.Storage_SetCurrentPath(locked));
        // Entering alone would work here, so this makes sure that a failed listing does not leave
        // the process inside.
        EXPECT_EQ(fs::current_path(), fs::path(m_WorkingDirectory.GetPath()));
    }
}
