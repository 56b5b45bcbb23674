#pragma once

// What every verb of the tool shares: its entry point, the way it reports a failure or a
// usage problem, and its help text.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "utils/run_end.h"

namespace Foundation
{
    class IPlatform;
}

namespace QMRTool
{
    using Utility::ExitStatus;

    struct VerbContext
    {
        Foundation::IPlatform* m_Platform = nullptr;
    };

    struct Verb
    {
        const char* m_Name;
        const char* m_Summary;  // one line for the tool's own help
        const char* m_Help;     // the verb's --help text
        ExitStatus (*m_Run)(const std::vector<std::string>& inArguments, const VerbContext& inContext);
    };

    // "ERROR: <message>" on standard error; the failure status.
    ExitStatus Fail(const std::string& inMessage);
    // The problem and a pointer to the verb's help on standard error; the usage status.
    ExitStatus UsageProblem(const Verb& inVerb, const std::string& inProblem);
    // The verb's help on standard output; the success status.
    ExitStatus PrintHelp(const Verb& inVerb);

    // The song file's name with its extension replaced ("song.qmr" and ".sid" give "song.sid").
    std::string OutputNameBeside(const std::string& inSongPath, const std::string& inExtension);
    // Writes the bytes through a temporary file renamed into place; refuses to overwrite the
    // song file itself. Failure after printing its "ERROR:" line.
    ExitStatus WriteOutput(const std::string& inSongPath, const std::string& inOutputPath, const std::vector<std::uint8_t>& inBytes);
    // Where the line telling what was written goes: standard output, or standard error when the
    // output itself went to standard output ("/dev/stdout" piped into a player).
    std::ostream& WrittenReport(const std::string& inOutputPath);

    extern const Verb InfoVerb;
    extern const Verb SidVerb;
    extern const Verb WavVerb;
    extern const Verb RollVerb;
    extern const Verb CompareVerb;
}
