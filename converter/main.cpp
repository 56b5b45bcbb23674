#include "converter/command_line.h"
#include "converter/driver_location.h"
#include "converter/driver_requirements.h"
#include "converter/misc.h"
#include "converter/qmr_interface.h"
#include "converter/source_utils.h"
#include "foundation/platform/linux/platform_linux.h"
#include "utils/file_utils.h"
#include "utils/run_end.h"

#include <exception>
#include <iostream>
#include <memory>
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
                  << "Usage: QMRConverter [options] <source file> [destination file]\n\n"
                  << "  /l:<number>    Leave out MOD channel <number> (1-4). Default is 4.\n"
                  << "  /t:<number>    Halfstep transpose <number> added to MOD notes. Default is 0.\n"
                  << std::flush;
    }

    std::vector<std::string> ArgumentsAfterProgramName(int inArgumentCount, char* inArguments[])
    {
        if (inArgumentCount < 2)
            return {};
        return std::vector<std::string>(inArguments + 1, inArguments + inArgumentCount);
    }

    [[noreturn]] void Fail(const std::string& inMessage)
    {
        std::cerr << inMessage << "\n" << std::flush;
        Utility::EndFailedRun();
    }

    std::unique_ptr<Foundation::PlatformLinux> CreatePlatform(int inArgumentCount, char* inArguments[])
    {
        try
        {
            return std::make_unique<Foundation::PlatformLinux>(inArgumentCount, inArguments);
        }
        catch (const std::exception& exception)
        {
            Fail(std::string("ERROR: ") + exception.what() + ".");
        }
    }
}

int main(int inArgumentCount, char* inArguments[])
{
    PrintBanner();

    Converter::CommandLineSettings settings;
    const Converter::CommandLineResult parsed = Converter::ParseCommandLine(ArgumentsAfterProgramName(inArgumentCount, inArguments), settings);
    if (parsed != Converter::CommandLineResult::Run)
    {
        PrintUsage();
        return static_cast<int>(parsed == Converter::CommandLineResult::NoArguments ? Utility::ExitStatus::Success : Utility::ExitStatus::Usage);
    }

    const std::unique_ptr<Foundation::PlatformLinux> platform = CreatePlatform(inArgumentCount, inArguments);
    QMR::Interface songInterface(platform.get());
    Converter::Misc misc(&songInterface, true);
    if (!songInterface.LoadFile(Converter::DriverLocation()) || !Converter::DriverRequirements::AreMetBy(songInterface))
    {
        const std::string notFound = Converter::DriverNotFoundReport();
        Fail(notFound.empty() ? "ERROR: Driver failed to load." : "ERROR: Driver failed to load.\n" + notFound);
    }
    if (settings.m_Extended)
        songInterface.AddExtraCommandTypes();

    if (Utility::IsSameFile(settings.m_DestinationName, settings.m_SourceName))
        Fail("ERROR: The destination file \"" + settings.m_DestinationName + "\" is the source file.");

    Converter::SourceUtils dispatcher(&songInterface, &misc);
    dispatcher.LoadFile(settings.m_SourceName);
    dispatcher.Convert(settings.m_LeftOutChannel, settings.m_Transposition, settings.m_Extended);
    dispatcher.SaveFile(settings.m_DestinationName);
    return static_cast<int>(Utility::ExitStatus::Success);
}
