/*
 * Exercises Utility::ReadFile, WriteFile and IsSameFile on real files. Each test builds its own
 * TempDirectory, and the write tests look at the disk afterwards with ReadWholeFile, stat or the
 * list of names, not just at the returned flag. Together the write tests fix a contract: a regular
 * destination ends up with exactly the given bytes or stays as it was, keeps its permissions, and
 * has no stray temporary file left beside it. Process-wide settings such as the umask and the file
 * size limit are put back or changed only in a child process.
 */
#include <gtest/gtest.h>

#include "support/temp_directory.h"
#include "utils/c64file.h"
#include "utils/file_utils.h"

#include <climits>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using Bytes = std::vector<unsigned char>;

    using TestSupport::PatternBytes;

    // One row of the ReadFile table. m_Limit caps the size in bytes, the limit itself still being
    // allowed, and zero or less means no cap: 70000 bytes are read with limit 0 as well as with
    // -1.
    struct ReadCase
    {
        const char* m_Name;
        long long m_FileSize;  // -1: no file at all
        int m_Limit;
        bool m_Read;
    };

    // GoogleTest finds this through argument-dependent lookup and prints the name of the case in
    // its output instead of the raw bytes of the struct.
    void PrintTo(const ReadCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class ReadFileTest : public testing::TestWithParam<ReadCase>
    {
    };

    TEST_P(ReadFileTest, ReadsWholeFilesWithinTheLimit)
    {
        const ReadCase& testCase = GetParam();
        TestSupport::TempDirectory directory;
        // The sign is tested before the cast, because -1 turned into std::size_t would ask for an
        // enormous buffer.
        const Bytes content = testCase.m_FileSize < 0 ? Bytes() : PatternBytes(static_cast<std::size_t>(testCase.m_FileSize));
        const std::string name = testCase.m_FileSize < 0 ? directory.PathOf("missing") : directory.WriteFile("file", content);

        std::unique_ptr<unsigned char[]> buffer;
        // Starts at a value that no case expects, so a ReadFile that forgets to set the size is
        // caught: a missing file must give 0, not -5.
        long long size = -5;
        ASSERT_EQ(Utility::ReadFile(name, testCase.m_Limit, buffer, size), testCase.m_Read);
        if (!testCase.m_Read)
        {
            EXPECT_EQ(size, 0);
            EXPECT_EQ(buffer, nullptr);
            return;
        }
        ASSERT_EQ(size, testCase.m_FileSize);
        // This holds for the empty file too: success with size 0 still hands back a buffer,
        // whereas a missing file leaves a null one.
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(Bytes(buffer.get(), buffer.get() + size), content);
    }

    // The generator makes m_Name part of the test name, so each name must be unique and hold only
    // letters and digits.
    INSTANTIATE_TEST_SUITE_P(Sizes, ReadFileTest,
        testing::Values(
            ReadCase { "ExactlyAtLimit", 65536, 65536, true },
            ReadCase { "NoLimit", 70000, 0, true },
            ReadCase { "NegativeLimitIsNoLimit", 70000, -1, true },
            ReadCase { "EmptyFile", 0, 65536, true },
            ReadCase { "OneByte", 1, 1, true },
            ReadCase { "MissingFile", -1, 0, false }),
        [](const testing::TestParamInfo<ReadCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    // 65537 bytes are one more than the limit. This failure differs from that of a missing file:
    // there the size becomes 0 and the buffer null, while here the caller's size of 3 survives,
    // and the unchanged pointer shows that the old buffer was not replaced.
    TEST(ReadFile, FileOverTheLimitLeavesTheOutArgumentsAlone)
    {
        TestSupport::TempDirectory directory;
        const std::string name = directory.WriteFile("file", PatternBytes(65537));

        std::unique_ptr<unsigned char[]> buffer(new unsigned char[3] { 1, 2, 3 });
        const unsigned char* before = buffer.get();
        long long size = 3;
        EXPECT_FALSE(Utility::ReadFile(name, 65536, buffer, size));
        EXPECT_EQ(size, 3);
        EXPECT_EQ(buffer.get(), before);
    }

    // On POSIX systems a directory can often be opened for reading, so a successful open alone
    // does not prove that there is a file to read. The result must match that of a missing file.
    TEST(ReadFile, DirectoryIsNoFile)
    {
        TestSupport::TempDirectory directory;
        std::unique_ptr<unsigned char[]> buffer;
        long long size = 9;
        EXPECT_FALSE(Utility::ReadFile(directory.GetPath(), 0, buffer, size));
        EXPECT_EQ(size, 0);
        EXPECT_EQ(buffer, nullptr);
    }

    TEST(WriteFile, CreatesTheFileWithExactlyTheBytes)
    {
        TestSupport::TempDirectory directory;
        const std::string name = directory.PathOf("out.qmr");
        const Bytes content = PatternBytes(1000);

        ASSERT_TRUE(Utility::WriteFile(name, content.data(), static_cast<long long>(content.size())));
        EXPECT_EQ(TestSupport::ReadWholeFile(name), content);
        // Exactly one name may be listed, so a temporary file left over from writing would fail
        // the test here.
        EXPECT_EQ(directory.ListNames(), std::vector<std::string> { "out.qmr" });
    }

    TEST(WriteFile, ReplacesALongerFileCompletely)
    {
        TestSupport::TempDirectory directory;
        const std::string name = directory.WriteFile("out.qmr", PatternBytes(5000));
        const Bytes content = { 0x00, 0x10, 0xAB };

        // Writing 3 bytes over 5000 without cutting the file would leave 4997 old bytes behind the
        // new ones.
        ASSERT_TRUE(Utility::WriteFile(name, content.data(), 3));
        EXPECT_EQ(TestSupport::ReadWholeFile(name), content);
    }

    TEST(WriteFile, EmptyBufferGivesAnEmptyFile)
    {
        TestSupport::TempDirectory directory;
        const std::string name = directory.WriteFile("out.qmr", "old");

        // A null pointer is valid input while the size is 0, and the call must still empty the
        // existing file rather than skip the write.
        ASSERT_TRUE(Utility::WriteFile(name, nullptr, 0));
        EXPECT_TRUE(TestSupport::ReadWholeFile(name).empty());
    }

    TEST(WriteFile, NewFileGetsTheUsualPermissionsAndAnExistingOneKeepsItsOwn)
    {
        TestSupport::TempDirectory directory;
        // The umask belongs to the whole process. It is fixed for a known result and put back
        // before the first assertion, because a failing ASSERT leaves the function at once. With
        // 022, a file created with mode 0666 gets 0666 & ~022 = 0644.
        const mode_t mask = umask(022);
        const std::string fresh = directory.PathOf("fresh.qmr");
        const std::string kept = directory.WriteFile("kept.qmr", "old");
        // chmod ignores the umask, and 0640 differs from the 0644 of a fresh file, so a
        // replacement that loses the old mode is noticed.
        chmod(kept.c_str(), 0640);
        const Bytes content = PatternBytes(10);

        const bool wroteFresh = Utility::WriteFile(fresh, content.data(), 10);
        const bool wroteKept = Utility::WriteFile(kept, content.data(), 10);
        umask(mask);
        ASSERT_TRUE(wroteFresh);
        ASSERT_TRUE(wroteKept);

        struct stat status = {};
        ASSERT_EQ(stat(fresh.c_str(), &status), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(status.st_mode & 07777, 0644u);
        ASSERT_EQ(stat(kept.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }

    TEST(WriteFile, SymbolicLinkKeepsPointingAtTheRewrittenFile)
    {
        TestSupport::TempDirectory directory;
        const std::string target = directory.WriteFile("songs/real.qmr", "old");
        const std::string link = directory.PathOf("link.qmr");
        // The link text is relative and resolves against the directory that holds the link, not
        // the working directory. WriteFile has to follow it, since a rename over link.qmr itself
        // would replace the link and leave "old" in the target.
        std::filesystem::create_symlink("songs/real.qmr", link);
        const Bytes content = PatternBytes(20);

        ASSERT_TRUE(Utility::WriteFile(link, content.data(), 20));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(TestSupport::ReadWholeFile(target), content);
        EXPECT_EQ(directory.ListNames(), (std::vector<std::string> { "link.qmr", "songs" }));
    }

    // A destination that is no regular file (a pipe, a device such as /dev/null) is written
    // into: renaming a file over it would put a plain file in the place of the pipe or device.
    TEST(WriteFile, PipeIsWrittenIntoAndStaysAPipe)
    {
        TestSupport::TempDirectory directory;
        const std::string pipe = directory.PathOf("out.wav");
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        // A reader that does not wait, so that the write finds one and nothing blocks.
        const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const Bytes content = PatternBytes(300);

        // 300 bytes fit into the pipe's own buffer, so the write can finish before anything is
        // read.
        EXPECT_TRUE(Utility::WriteFile(pipe, content.data(), 300));
        // Larger than what was sent, so that surplus bytes would show too. A failed read returns
        // -1, which the resize turns into an empty vector and so into a mismatch.
        Bytes received(400);
        const ssize_t count = read(reader, received.data(), received.size());
        close(reader);
        received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        EXPECT_EQ(received, content);
        struct stat status = {};
        ASSERT_EQ(lstat(pipe.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        EXPECT_EQ(directory.ListNames(), (std::vector<std::string> { "out.wav" }));
    }

    TEST(WriteFile, NameOfTheLongestLengthIsWritten)
    {
        TestSupport::TempDirectory directory;
        // NAME_MAX is the longest a single name may be, so a temporary name made by adding a
        // suffix to this one would be refused by the file system.
        const std::string name(NAME_MAX, 'n');
        const Bytes content = PatternBytes(10);
        ASSERT_TRUE(Utility::WriteFile(directory.PathOf(name), content.data(), 10));
        EXPECT_EQ(TestSupport::ReadWholeFile(directory.PathOf(name)), content);
        EXPECT_EQ(directory.ListNames(), std::vector<std::string> { name });
    }

    TEST(WriteFile, RelativeNameIsWrittenInTheWorkingDirectory)
    {
        TestSupport::TempDirectory directory;
        // Declared after the directory and therefore destroyed before it, as locals go in reverse
        // order. The name written below has no directory part, which must be taken to mean the
        // working directory.
        const TestSupport::CurrentDirectoryChange inDirectory(directory.GetPath());
        const Bytes content = PatternBytes(10);
        ASSERT_TRUE(Utility::WriteFile("out.qmr", content.data(), 10));
        EXPECT_EQ(TestSupport::ReadWholeFile(directory.PathOf("out.qmr")), content);
        EXPECT_EQ(directory.ListNames(), std::vector<std::string> { "out.qmr" });
    }

    TEST(WriteFile, MissingDirectoryFails)
    {
        TestSupport::TempDirectory directory;
        const Bytes content = PatternBytes(10);
        // None of the parent directories exists, and the write must fail rather than create them,
        // so the listing stays empty.
        EXPECT_FALSE(Utility::WriteFile(directory.PathOf("no/such/dir/out.qmr"), content.data(), 10));
        EXPECT_TRUE(directory.ListNames().empty());
    }

    TEST(WriteFile, DestinationThatIsADirectoryFailsAndLeavesNoTemporaryFile)
    {
        TestSupport::TempDirectory directory;
        std::filesystem::create_directory(directory.PathOf("out.qmr"));
        const Bytes content = PatternBytes(10);

        // A rename onto a directory fails only after a temporary file has been written, so the
        // listing checks that such a file is removed again.
        EXPECT_FALSE(Utility::WriteFile(directory.PathOf("out.qmr"), content.data(), 10));
        EXPECT_EQ(directory.ListNames(), std::vector<std::string> { "out.qmr" });
        EXPECT_TRUE(std::filesystem::is_directory(directory.PathOf("out.qmr")));
    }

    // A write that runs out of room half way (here: past a file size limit of 100 bytes) must
    // leave the old song file as it was and remove its temporary file.
    TEST(WriteFile, FailedWriteLeavesTheExistingFileIntact)
    {
        TestSupport::TempDirectory directory;
        const Bytes old = PatternBytes(50);
        const std::string name = directory.WriteFile("out.qmr", old);
        const Bytes content = PatternBytes(100000);

        // The size limit applies to a whole process, and an unprivileged process cannot raise a
        // lowered hard limit again, so a child takes it on and the parent stays free to check the
        // files.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // SIGXFSZ kills the process by default. When it is ignored, the write past the limit
            // returns an error instead, and WriteFile gets the chance to clean up and return
            // false.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = { 100, 100 };
            setrlimit(RLIMIT_FSIZE, &limit);
            // _exit keeps the child from running on into the parent's checks and from flushing
            // copies of the parent's output buffers. Status 3 stands for the expected false and 0
            // for an unexpected success.
            _exit(Utility::WriteFile(name, content.data(), static_cast<long long>(content.size())) ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_EQ(TestSupport::ReadWholeFile(name), old);
        EXPECT_EQ(directory.ListNames(), std::vector<std::string> { "out.qmr" });
    }

    TEST(WriteFile, FileImageIsWrittenAsPRG)
    {
        TestSupport::TempDirectory directory;
        // A PRG starts with its load address, low byte first: 0x00 0x10 means 0x1000, followed by
        // four bytes of data. All six must reach the file.
        const Bytes prg = { 0x00, 0x10, 0x37, 0x13, 0x00, 0xFF };
        const std::shared_ptr<Utility::C64File> image = Utility::C64File::CreateFromPRGData(prg.data(), static_cast<unsigned int>(prg.size()));
        ASSERT_NE(image, nullptr);

        const std::string name = directory.PathOf("song.qmr");
        ASSERT_TRUE(Utility::WriteFile(name, image));
        EXPECT_EQ(TestSupport::ReadWholeFile(name), prg);
    }

    TEST(IsSameFile, TellsNamesOfOneFileFromOthers)
    {
        TestSupport::TempDirectory directory;
        // Both files hold the same byte, so equal contents must not be taken for the same file.
        const std::string file = directory.WriteFile("a.qmr", "x");
        const std::string other = directory.WriteFile("b.qmr", "x");
        // A hard link is a second name of the same inode. Tidying the paths cannot reveal that, so
        // the identity of the files themselves has to be compared.
        std::filesystem::create_hard_link(file, directory.PathOf("hard.qmr"));
        std::filesystem::create_symlink(file, directory.PathOf("soft.qmr"));
        std::filesystem::create_directory(directory.PathOf("sub"));
        const std::string& base = directory.GetPath();

        struct Case
        {
            std::string m_A;
            std::string m_B;
            bool m_Same;
        };
        // new.qmr is never created, so its two spellings can only be matched by their normalised
        // paths. Two missing files with different names must still differ, rather than match
        // because neither can be looked up.
        const Case cases[] = {
            { file, file, true },
            { file, base + "/./a.qmr", true },
            { file, base + "/sub/../a.qmr", true },
            { file, base + "//a.qmr", true },
            { file, directory.PathOf("hard.qmr"), true },
            { file, directory.PathOf("soft.qmr"), true },
            { directory.PathOf("new.qmr"), base + "/sub/../new.qmr", true },
            { file, other, false },
            { directory.PathOf("new.qmr"), directory.PathOf("old.qmr"), false },
            { file, directory.PathOf("a.mod"), false },
        };
        for (const Case& testCase : cases)
            EXPECT_EQ(Utility::IsSameFile(testCase.m_A, testCase.m_B), testCase.m_Same) << testCase.m_A << " / " << testCase.m_B;
    }

    TEST(IsSameFile, RelativeNameMatchesItsAbsoluteForm)
    {
        TestSupport::TempDirectory directory;
        const std::string file = directory.WriteFile("a.qmr", "x");
        const TestSupport::CurrentDirectoryChange inDirectory(directory.GetPath());
        EXPECT_TRUE(Utility::IsSameFile("a.qmr", file));
        EXPECT_FALSE(Utility::IsSameFile("a.mod", file));
    }
}
