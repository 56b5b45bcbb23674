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

    // Converts the example module into demo.qmr in a working directory that holds no driver.
    Bytes ConvertExample(const std::string& inProgram, const TestSupport::TempDirectory& inWork)
    {
        fs::copy_file(std::string(QMR_SOURCE_DIR) + "/examples/demo.mod", inWork.PathOf("demo.mod"));
        const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram(inProgram, { "demo.mod" }, inWork.GetPath());
        EXPECT_EQ(outcome.m_ExitStatus, 0) << inProgram << ": " << outcome.m_Errors;
        return TestSupport::ReadWholeFile(inWork.PathOf("demo.qmr"));
    }

    Bytes ConvertedExample(const std::string& inProgram)
    {
        const TestSupport::TempDirectory work;
        return ConvertExample(inProgram, work);
    }

    // Each test installs the build with `cmake --install` into a temporary prefix of its own.
    class Install : public testing::Test
    {
    protected:
        void SetUp() override
        {
            const TestSupport::ProgramOutcome install = TestSupport::RunProgram(QMR_CMAKE_PATH, { "--install", QMR_BINARY_DIR, "--prefix", m_Prefix.GetPath() });
            ASSERT_EQ(install.m_ExitStatus, 0) << install.m_Output << install.m_Errors;
        }

        const TestSupport::TempDirectory m_Prefix;
    };

    // `cmake --install` into a temporary prefix lays out the tool, its driver and its man page
    // the way GNUInstallDirs names them, and the installed tool, started elsewhere, finds the
    // driver below the prefix and writes the song the build's own tool writes.
    TEST_F(Install, InstalledToolRunsFromAnyFolder)
    {
        const std::string tool = m_Prefix.PathOf("bin/QMRConverter");
        ASSERT_TRUE(fs::is_regular_file(tool));
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Prefix.PathOf("share/qmrconverter/drivers/qmrdriver11_00.prg")),
            TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg"));
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Prefix.PathOf("share/man/man1/QMRConverter.1")),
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
    TEST_F(Install, InstalledQMRToolReadsTheInstalledConvertersSong)
    {
        const std::string tool = m_Prefix.PathOf("bin/QMRTool");
        ASSERT_TRUE(fs::is_regular_file(tool));
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Prefix.PathOf("share/man/man1/QMRTool.1")),
            TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/man/QMRTool.1"));
        EXPECT_FALSE(HasSection(TestSupport::ElfSectionNames(tool), ".symtab"));

        const TestSupport::TempDirectory work;
        ASSERT_FALSE(ConvertExample(m_Prefix.PathOf("bin/QMRConverter"), work).empty());
        const TestSupport::ProgramOutcome info = TestSupport::RunProgram(tool, { "info", "demo.qmr" }, work.GetPath());
        EXPECT_EQ(info.m_ExitStatus, 0) << info.m_Errors;
        EXPECT_EQ(info.m_Output.rfind("Song:        demo\n", 0), 0u) << info.m_Output;
    }
}
