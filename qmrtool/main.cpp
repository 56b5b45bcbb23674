// QMRTool: listen to and look at song files. The first argument names the verb; each verb
// lives in a file of its own.
#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/platform/linux/platform_linux.h"
#include "qmrtool/verb.h"

namespace
{
    // The help lists the verbs in this order. A new verb needs an entry here to be found at all.
    const QMRTool::Verb* const AllVerbs[] = {&QMRTool::InfoVerb, &QMRTool::SidVerb, &QMRTool::WavVerb, &QMRTool::RollVerb, &QMRTool::CompareVerb};

    void PrintToolHelp(std::ostream& inStream)
    {
        inStream << "Usage: QMRTool <verb> [options] <files>\n\nVerbs:\n";
        // Pads names to a column of 10, so "info" gets 6 spaces. A name may have at most 10
        // characters, because the unsigned subtraction would wrap beyond that.
        for (const QMRTool::Verb* verb : AllVerbs)
            inStream << "  " << verb->m_Name << std::string(10 - std::string(verb->m_Name).size(), ' ') << verb->m_Summary << "\n";
        inStream << "\n\"QMRTool <verb> --help\" describes a verb and its options.\n" << std::flush;
    }
}

int main(int inArgumentCount, char* inArguments[])
{
    // Skips the program name; the minimum keeps the range valid when the argument count is 0.
    const std::vector<std::string> arguments(inArguments + std::min(inArgumentCount, 1), inArguments + inArgumentCount);
    // Help shown for a missing verb goes to the error stream with a usage status, help that was
    // asked for to the output with success.
    if (arguments.empty())
    {
        PrintToolHelp(std::cerr);
        return static_cast<int>(QMRTool::ExitStatus::Usage);
    }
    if (arguments[0] == "--help" || arguments[0] == "help")
    {
        PrintToolHelp(std::cout);
        return static_cast<int>(QMRTool::ExitStatus::Success);
    }

    for (const QMRTool::Verb* verb : AllVerbs)
    {
        if (arguments[0] != verb->m_Name)
            continue;
        // Created once a verb has matched, so help works without a platform, and declared outside
        // the try block so that it lives until the verb returns.
        std::unique_ptr<Foundation::PlatformLinux> platform;
        try
        {
            platform = std::make_unique<Foundation::PlatformLinux>(inArgumentCount, inArguments);
        }
        catch (const std::exception& exception)
        {
            return static_cast<int>(QMRTool::Fail(std::string(exception.what()) + "."));
        }
        const QMRTool::VerbContext context{platform.get()};
        return static_cast<int>(verb->m_Run(std::vector<std::string>(arguments.begin() + 1, arguments.end()), context));
    }
    std::cerr << "QMRTool: unknown verb \"" << arguments[0] << "\"\n";
    PrintToolHelp(std::cerr);
    return static_cast<int>(QMRTool::ExitStatus::Usage);
}
