/*
 * Gives tests a scratch folder in which the real converter runs, and helpers to check what it
 * printed and wrote. SetUp puts a driver into the folder before the test body starts, Run then
 * starts the tool there, and Files shows what is in the folder afterwards. AfterBanner strips the
 * fixed opening text so that a test compares only the output that belongs to its own case.
 */
#include "support/converter_run.h"

#include "support/mod_builder.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace TestSupport
{
    namespace
    {
        namespace fs = std::filesystem;

        const std::string BannerTail = "Converts other source files to QMR for use by Quenmar.\n\n";

        // Whether a line reads "QMRConverter by Morvath - build Mmm dd yyyy.\n", the day's first
        // digit a space or 1 to 3.
        bool IsBannerFirstLine(const std::string& inLine)
        {
            static const std::string Start = "QMRConverter by Morvath - build ";
            static const char* const Months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
            // The 13 extra characters are the 11 of "Mmm dd yyyy" plus the full stop and the
            // newline. Testing the size first keeps the fixed indices below in range.
            if (inLine.size() != Start.size() + 13 || inLine.compare(0, Start.size(), Start) != 0)
                return false;
            const std::string date = inLine.substr(Start.size());
            const auto digits = [&date](std::size_t inFirst, std::size_t inCount) {
                return std::all_of(date.begin() + inFirst, date.begin() + inFirst + inCount, [](char inChar) { return inChar >= '0' && inChar <= '9'; });
            };
            const bool known_month = std::any_of(std::begin(Months), std::end(Months), [&date](const char* inMonth) { return date.compare(0, 3, inMonth) == 0; });
            // In "Jan  5 2024" index 4 is the space that pads a one-digit day, index 5 the digit
            // and 7 to 10 the year.
            return known_month && date[3] == ' ' && (date[4] == ' ' || (date[4] >= '1' && date[4] <= '3')) && digits(5, 1) && date[6] == ' '
                && digits(7, 4) && date.compare(11, 2, ".\n") == 0;
        }
    }

    std::string AfterBanner(const std::string& inOutput)
    {
        // The first line is 45 characters long, 32 of fixed start and 13 of date and ending.
        // Shorter output fails the first test below, so compare never gets a start position past
        // the end, which would throw.
        const std::string prefix = inOutput.substr(0, std::min<std::size_t>(inOutput.size(), 45));
        if (!IsBannerFirstLine(prefix) || inOutput.compare(45, BannerTail.size(), BannerTail) != 0)
            return "<no banner in: " + inOutput + ">";
        return inOutput.substr(45 + BannerTail.size());
    }

    bool EndsWith(const std::string& inText, const std::string& inEnd)
    {
        // The size test has to come first, as the subtraction would wrap around for a text shorter
        // than its ending.
        return inText.size() >= inEnd.size() && inText.compare(inText.size() - inEnd.size(), inEnd.size(), inEnd) == 0;
    }

    // The extern declaration in the header gives this constant external linkage. It is filled
    // during dynamic initialisation, so static initialisers in other source files cannot rely on
    // it.
    const std::string ShippedDriver = std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg";

    std::vector<unsigned char> SmallModule()
    {
        return ModBuilder().SetNote(0, 0, 0, 13, 1).Build();
    }

    void ConverterRun::SetUp()
    {
        for (const std::string base : { QMR_SOURCE_DIR, QMR_BINARY_DIR })
        {
            const fs::path driver = base + "/drivers/qmrdriver11_00.prg";
            // The source folder is tried before the build folder and the first driver found wins.
            // With neither present the test still runs, but without a drivers folder.
            if (!fs::is_regular_file(driver))
                continue;
            fs::create_directories(m_Work.PathOf("drivers"));
            fs::copy_file(driver, m_Work.PathOf("drivers/qmrdriver11_00.prg"));
            break;
        }
    }

    ProgramOutcome ConverterRun::Run(const std::vector<std::string>& inArguments) const
    {
        return RunProgram(QMR_CONVERTER_PATH, inArguments, m_Work.GetPath());
    }

    std::vector<std::string> ConverterRun::Files() const
    {
        std::vector<std::string> names = m_Work.ListNames();
        names.erase(std::remove(names.begin(), names.end(), "drivers"), names.end());
        return names;
    }
}
