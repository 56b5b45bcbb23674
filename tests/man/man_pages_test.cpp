#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/temp_directory.h"

#include <filesystem>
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
}
