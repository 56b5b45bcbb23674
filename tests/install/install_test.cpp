#include <gtest/gtest.h>

#include "support/elf_sections.h"
#include "support/program_run.h"
#include "support/temp_directory.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;
    using Bytes = std::vector<unsigned char>;

    bool HasSection(const std::vector<std::string>& inSections, const std::string& inName)
    {
        return std::find(inSections.begin(), inSections.end(), inName) != inSections.end();
    }

    // Converts the example module in a fresh working directory that holds no driver.
    Bytes ConvertedExample(const std::string& inProgram)
    {
        const TestSupport::TempDirectory work;
        fs::copy_file(std::string(QMR_SOURCE_DIR) + "/examples/demo.mod", work.PathOf("demo.mod"));
        const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram(inProgram, { "demo.mod" }, work.GetPath());
        EXPECT_EQ(outcome.m_ExitStatus, 0) << inProgram << ": " << outcome.m_Errors;
        return TestSupport::ReadWholeFile(work.PathOf("demo.qmr"));
    }

    // `cmake --install` into a temporary prefix lays out the tool, its driver and its man page
    // the way GNUInstallDirs names them, and the installed tool, started elsewhere, finds the
    // driver below the prefix and writes the song the build's own tool writes.
    TEST(Install, InstalledToolRunsFromAnyFolder)
    {
        const TestSupport::TempDirectory prefix;
        const TestSupport::ProgramOutcome install = TestSupport::RunProgram(QMR_CMAKE_PATH, { "--install", QMR_BINARY_DIR, "--prefix", prefix.GetPath() });
        ASSERT_EQ(install.m_ExitStatus, 0) << install.m_Output << install.m_Errors;

        const std::string tool = prefix.PathOf("bin/QMRConverter");
        ASSERT_TRUE(fs::is_regular_file(tool));
        EXPECT_EQ(TestSupport::ReadWholeFile(prefix.PathOf("share/qmrconverter/drivers/qmrdriver11_00.prg")),
            TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg"));
        EXPECT_EQ(TestSupport::ReadWholeFile(prefix.PathOf("share/man/man1/QMRConverter.1")),
            TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/man/QMRConverter.1"));

        // The build's tool carries a symbol table; the installed one is stripped of it and of
        // any debug information.
        const std::vector<std::string> built = TestSupport::ElfSectionNames(QMR_CONVERTER_PATH);
        const std::vector<std::string> installed = TestSupport::ElfSectionNames(tool);
        ASSERT_TRUE(HasSection(built, ".symtab"));
        ASSERT_TRUE(HasSection(installed, ".text"));
        EXPECT_FALSE(HasSection(installed, ".symtab"));
        EXPECT_FALSE(HasSection(installed, ".debug_info"));

        const Bytes song = ConvertedExample(tool);
        ASSERT_FALSE(song.empty());
        EXPECT_EQ(song, ConvertedExample(QMR_CONVERTER_PATH));
    }

    // QMRTool and its man page are installed beside the converter; the installed QMRTool,
    // stripped, reads a song file the installed converter wrote.
    TEST(Install, InstalledQMRToolReadsTheInstalledConvertersSong)
    {
        const TestSupport::TempDirectory prefix;
        const TestSupport::ProgramOutcome install = TestSupport::RunProgram(QMR_CMAKE_PATH, { "--install", QMR_BINARY_DIR, "--prefix", prefix.GetPath() });
        ASSERT_EQ(install.m_ExitStatus, 0) << install.m_Output << install.m_Errors;

        const std::string tool = prefix.PathOf("bin/QMRTool");
        ASSERT_TRUE(fs::is_regular_file(tool));
        EXPECT_EQ(TestSupport::ReadWholeFile(prefix.PathOf("share/man/man1/QMRTool.1")),
            TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/man/QMRTool.1"));
        EXPECT_FALSE(HasSection(TestSupport::ElfSectionNames(tool), ".symtab"));

        const TestSupport::TempDirectory work;
        fs::copy_file(std::string(QMR_SOURCE_DIR) + "/examples/demo.mod", work.PathOf("demo.mod"));
        ASSERT_EQ(TestSupport::RunProgram(prefix.PathOf("bin/QMRConverter"), { "demo.mod" }, work.GetPath()).m_ExitStatus, 0);
        const TestSupport::ProgramOutcome info = TestSupport::RunProgram(tool, { "info", "demo.qmr" }, work.GetPath());
        EXPECT_EQ(info.m_ExitStatus, 0) << info.m_Errors;
        EXPECT_EQ(info.m_Output.rfind("Song:        demo\n", 0), 0u) << info.m_Output;
    }
}
