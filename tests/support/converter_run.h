#pragma once

// Running the real tool in a working directory of its own: the fixture, a module that
// converts, and the banner that every run but --version prints first.
#include "support/program_run.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TestSupport
{
    // The output after the banner; a marker text holding the output when the banner is missing
    // or its first line names no build date as "Mmm dd yyyy".
    std::string AfterBanner(const std::string& inOutput);

    bool EndsWith(const std::string& inText, const std::string& inEnd);

    // The driver committed with the sources.
    extern const std::string ShippedDriver;

    // A small module that converts: one note on the first channel.
    std::vector<unsigned char> SmallModule();

    // A working directory for one run of the tool, holding the driver when the build has one.
    class ConverterRun : public testing::Test
    {
    protected:
        void SetUp() override;

        ProgramOutcome Run(const std::vector<std::string>& inArguments) const;

        // The entries of the working directory other than the driver.
        std::vector<std::string> Files() const;

        TempDirectory m_Work;
    };
}
