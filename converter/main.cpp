/*
 * Turns a command line into one conversion or a batch of them and reports the outcome as the
 * process exit status. The parser fills one settings object, and the later steps read their
 * warnings, error text and file names from it. A request for the version or usage text, or a
 * command line or plan with an error, ends the run before any conversion starts. Each return from
 * main passes its status through WithOutputChecked once the output has been written.
 */
#include "converter/batch_run.h"
#include "converter/build_config.h"
#include "converter/command_line.h"
#include "converter/conversion_plan.h"
#include "converter/conversion_run.h"
#include "utils/run_end.h"

#include <iostream>
#include <string>
#include <vector>

namespace
{
    void PrintBanner()
    {
        // __DATE__ reads "Mmm dd yyyy" with the day padded by a space.
        std::cout << "QMRConverter by Morvath - build " << __DATE__ << ".\n"
                  << "Converts other source files to QMR for use by Quenmar.\n\n"
                  << std::flush;
    }

    void PrintUsage()
    {
        std::cout << "  Currently converts from: MOD, SNG\n\n"
                  << "Usage: QMRConverter [options] <source file> [destination file]\n"
                  << "       QMRConverter [options] <source file>... <destination folder>\n\n"
                  << "  /l:<number>    Leave out MOD channel <number> (1-4). Default is 4.\n"
                  << "  /t:<number>    Halfstep transpose <number> added to MOD notes. Default is 0.\n"
                  << "  /x             Extended conversion: keep every tempo change; follow the jumps and loops of a MOD.\n"
                  << "  --             Take every later argument as a file name.\n"
                  << "  -h, --help     Print this text.\n"
                  << "  -V, --version  Print the version.\n"
                  << std::flush;
    }

    // Ends a command line that asked for the usage text or got it wrong.
    int UsageEnd(const std::string& inError, Utility::ExitStatus inStatus)
    {
        // The error goes to stderr and the usage text to stdout, so redirecting one leaves the
        // other visible. A plain help request passes an empty error and prints only the usage.
        if (!inError.empty())
            std::cerr << inError << "\n" << std::flush;
        PrintUsage();
        return static_cast<int>(Utility::WithOutputChecked(inStatus));
    }

    std::vector<std::string> ArgumentsAfterProgramName(int inArgumentCount, char* inArguments[])
    {
        // With a count of 0 the range below would start after its end, so the guard must come
        // first. A count of 3 yields two strings.
        if (inArgumentCount < 2)
            return {};
        return std::vector<std::string>(inArguments + 1, inArguments + inArgumentCount);
    }
}

int main(int inArgumentCount, char* inArguments[])
{
    using Converter::CommandLineResult;
    using Utility::ExitStatus;

    Converter::CommandLineSettings settings;
    const CommandLineResult parsed = Converter::ParseCommandLine(ArgumentsAfterProgramName(inArgumentCount, inArguments), settings);
    // Answered before the banner, so that stdout carries the version line alone.
    if (parsed == CommandLineResult::Version)
    {
        std::cout << "QMRConverter " << Converter::Version << "\n";
        return static_cast<int>(Utility::WithOutputChecked(ExitStatus::Success));
    }

    PrintBanner();
    // Printed before the switch, so warnings appear even when the command line ends in the usage
    // text.
    for (const std::string& warning : settings.m_Warnings)
        std::cerr << warning << "\n" << std::flush;
    switch (parsed)
    {
    case CommandLineResult::NoArguments:
    case CommandLineResult::Help:
        return UsageEnd({}, ExitStatus::Success);
    case CommandLineResult::Malformed:
    case CommandLineResult::MissingSource:
        return UsageEnd(settings.m_Error, ExitStatus::Usage);
    case CommandLineResult::Run:
    // Version has already returned above and does not reach this case.
    case CommandLineResult::Version:
        break;
    }

    const Converter::ConversionPlan plan = Converter::PlanConversions(settings.m_Names);
    if (!plan.m_Error.empty())
        return UsageEnd(plan.m_Error, ExitStatus::Usage);

    const auto convert = [&](const Converter::Conversion& inConversion) {
        Converter::RunConversion(inConversion, settings, inArgumentCount, inArguments);
    };
    if (!plan.m_IsBatch)
    {
        // front() needs a non-empty list, so a plan without an error must hold at least one
        // conversion here.
        convert(plan.m_Conversions.front());
        return static_cast<int>(Utility::WithOutputChecked(ExitStatus::Success));
    }
    const bool allConverted = Converter::RunBatch(plan.m_Conversions, convert);
    return static_cast<int>(Utility::WithOutputChecked(allConverted ? ExitStatus::Success : ExitStatus::Failure));
}
