/*
 * Opens real files from a temporary directory through Utility::MappedFile and compares what its
 * pointer and size give with the bytes written. One object may be opened repeatedly, each success
 * replacing the earlier contents. The last test expects the process to end, so it runs in a child.
 */
#include <gtest/gtest.h>

#include "support/temp_directory.h"
#include "utils/mapped_file.h"

#include <string>
#include <vector>

#include <unistd.h>

// Expectations: a mapped file reads exactly as the file's bytes, opening fails where reading
// the whole file fails (missing, no regular file), and a file cut short under the reader ends
// the run with a failure message and status 1, as every failed run does.
namespace
{
    using Bytes = std::vector<unsigned char>;

    using TestSupport::PatternBytes;

    TEST(MappedFile, HoldsTheFilesBytes)
    {
        const TestSupport::TempDirectory directory;
        // 4096 is a common page size, and 70000 is 17 such pages plus 368 bytes, so a partly
        // filled last page is covered. Each round destroys its object before the next rewrites
        // song.mod.
        for (const std::size_t size : { std::size_t { 1 }, std::size_t { 4096 }, std::size_t { 70000 } })
        {
            SCOPED_TRACE(size);
            const Bytes bytes = PatternBytes(size);
            Utility::MappedFile file;
            ASSERT_TRUE(file.Open(directory.WriteFile("song.mod", bytes)));
            ASSERT_EQ(file.GetSize(), static_cast<long long>(size));
            EXPECT_EQ(Bytes(file.GetData(), file.GetData() + file.GetSize()), bytes);
        }
    }

    TEST(MappedFile, AnEmptyFileOpensWithoutBytes)
    {
        const TestSupport::TempDirectory directory;
        Utility::MappedFile file;
        // mmap refuses a length of zero, so an empty file needs separate handling.
        ASSERT_TRUE(file.Open(directory.WriteFile("empty", Bytes {})));
        EXPECT_EQ(file.GetSize(), 0);
        EXPECT_EQ(file.GetData(), nullptr);
    }

    TEST(MappedFile, OpeningFailsForWhatCannotBeRead)
    {
        const TestSupport::TempDirectory directory;
        Utility::MappedFile file;
        EXPECT_FALSE(file.Open(directory.PathOf("missing")));
        EXPECT_FALSE(file.Open(directory.GetPath()));
        EXPECT_EQ(file.GetSize(), 0);
    }

    TEST(MappedFile, AReopenedFileShowsTheNewContents)
    {
        const TestSupport::TempDirectory directory;
        Utility::MappedFile file;
        ASSERT_TRUE(file.Open(directory.WriteFile("a", PatternBytes(5000))));
        // Opened again without a close in between, the object must show size 3 and nothing of the
        // 5000 bytes.
        ASSERT_TRUE(file.Open(directory.WriteFile("b", Bytes { 1, 2, 3 })));
        EXPECT_EQ(Bytes(file.GetData(), file.GetData() + file.GetSize()), (Bytes { 1, 2, 3 }));
    }

    TEST(MappedFileDeathTest, AFileCutShortWhileOpenEndsTheRunWithAMessage)
    {
        const TestSupport::TempDirectory directory;
        const std::string name = directory.WriteFile("song.mod", PatternBytes(3 * 4096));
        const auto readPastTheCut = [&name]() {
            Utility::MappedFile file;
            // Returning early makes EXPECT_EXIT fail, since the statement did not exit.
            if (!file.Open(name) || truncate(name.c_str(), 0) != 0)
                return;
            // Byte 12287 now lies on a page wholly past the end of the file, where a mapped read
            // raises SIGBUS. volatile keeps the unused read from being dropped.
            volatile unsigned char last = file.GetData()[file.GetSize() - 1];
            (void)last;
        };
        EXPECT_EXIT(readPastTheCut(), testing::ExitedWithCode(1), "ERROR: The file \".*song.mod\" was cut short while it was read.");
    }
}
