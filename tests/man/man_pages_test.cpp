#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/temp_directory.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;

    std::vector<std::string> ManPages()
    {
        std::vector<std::string> pages;
        for (const fs::directory_entry& entry : fs::directory_iterator(std::string(QMR_SOURCE_DIR) + "/man"))
        {
            if (entry.path().extension() == ".1")
                pages.push_back(entry.path().string());
        }
        return pages;
    }

    // A page of man/ with its backslashes dropped, so that "\-\-help" reads "--help".
    std::string PageText(const std::string& inName)
    {
        std::string page;
        for (unsigned char byte : TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/man/" + inName))
        {
            if (byte != '\\')
                page += static_cast<char>(byte);
        }
        return page;
    }

    // groff with every warning turned on (-ww) and no output (-z) prints nothing for a page
    // that is well formed.
    TEST(ManPages, FormatWithoutWarnings)
    {
        const std::vector<std::string> pages = ManPages();
        ASSERT_FALSE(pages.empty());
        for (const std::string& page : pages)
        {
            const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram(QMR_GROFF_PATH, { "-man", "-ww", "-z", page });
            EXPECT_EQ(outcome.m_ExitStatus, 0) << page;
            EXPECT_EQ(outcome.m_Errors, "") << page;
        }
    }

    // The check above catches a faulty page: a request groff does not know warns.
    TEST(ManPages, GroffWarnsAboutAFaultyPage)
    {
        const TestSupport::TempDirectory directory;
        const std::string page = directory.WriteFile("faulty.1", std::string(".TH FAULTY 1\n.SH NAME\n.XYZZY unknown request\n"));
        const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram(QMR_GROFF_PATH, { "-man", "-ww", "-z", page });
        EXPECT_NE(outcome.m_Errors, "");
    }

    // Every option the usage text lists (the first word of each line starting with two spaces
    // and a "/" or "-") is described in the man page, so the two do not drift apart.
    TEST(ManPages, DescribeEveryOptionOfTheUsageText)
    {
        const TestSupport::ProgramOutcome help = TestSupport::RunProgram(QMR_CONVERTER_PATH, { "--help" });
        ASSERT_EQ(help.m_ExitStatus, 0);
        const std::string page = PageText("QMRConverter.1");

        std::istringstream lines(help.m_Output);
        std::size_t options = 0;
        for (std::string line; std::getline(lines, line);)
        {
            if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || (line[2] != '/' && line[2] != '-'))
                continue;
            std::istringstream words(line);
            std::string option;
            words >> option;
            // "/l:<number>" is named "/l:", and "-h," of "-h, --help" is "-h".
            const std::string name = option.substr(0, std::min(option.find('<'), option.find(',')));
            EXPECT_NE(page.find(name), std::string::npos) << name;
            ++options;
        }
        EXPECT_GE(options, 6u);
    }

    // QMRTool's page names every verb its help lists and every option of each verb's help
    // (the first word of each line starting with two spaces and "--").
    TEST(ManPages, DescribeEveryVerbAndOptionOfQMRTool)
    {
        const std::string page = PageText("QMRTool.1");

        const TestSupport::ProgramOutcome help = TestSupport::RunProgram(QMR_TOOL_PATH, { "--help" });
        ASSERT_EQ(help.m_ExitStatus, 0);
        std::istringstream lines(help.m_Output.substr(help.m_Output.find("Verbs:")));
        std::vector<std::string> verbs;
        std::string heading;
        std::getline(lines, heading);
        for (std::string line; std::getline(lines, line) && line.compare(0, 2, "  ") == 0;)
            verbs.push_back(line.substr(2, line.find(' ', 2) - 2));
        ASSERT_GE(verbs.size(), 4u);

        std::size_t options = 0;
        for (const std::string& verb : verbs)
        {
            EXPECT_NE(page.find(".B QMRTool " + verb), std::string::npos) << verb;
            const TestSupport::ProgramOutcome verbHelp = TestSupport::RunProgram(QMR_TOOL_PATH, { verb, "--help" });
            std::istringstream verbLines(verbHelp.m_Output);
            for (std::string line; std::getline(verbLines, line);)
            {
                if (line.compare(0, 4, "  --") != 0)
                    continue;
                std::istringstream words(line);
                std::string option;
                words >> option;
                EXPECT_NE(page.find(option.substr(0, option.find('='))), std::string::npos) << verb << " " << option;
                ++options;
            }
        }
        EXPECT_GE(options, 8u);
    }
}
