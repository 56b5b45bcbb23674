#pragma once

// Reads the options and file names of one run from the command line and derives the names of
// the song files to write.
#include <functional>
#include <string>
#include <vector>

namespace Converter
{
    struct CommandLineSettings
    {
        std::vector<std::string> m_Names;       // the file names, in the order given
        int m_LeftOutChannel = 4;
        int m_Transposition = 0;
        bool m_Extended = false;                // /x: the extended conversion
        bool m_HasModOptions = false;           // /l or /t was given
        std::vector<std::string> m_Warnings;    // one line for each option that was ignored
        std::string m_Error;                    // what the malformed option got wrong
    };

    enum class CommandLineResult
    {
        Run,            // names were given and every option was well formed
        NoArguments,    // nothing was given: the usage text is all that is asked for
        Malformed,      // parsing stopped at a malformed option
        MissingSource,  // only options were given
        Help,           // --help, -h or /?
        Version         // --version or -V
    };

    // Whether a name exists in the file system.
    using PathQuery = std::function<bool(const std::string&)>;
    bool IsExistingPath(const std::string& inName);

    // Parses the arguments after the program name, in order; help, version and a malformed
    // option stop the parsing where they stand. An argument that starts with "/" and is none of
    // the tool's options is a name when it exists ("/tmp"). The settings are complete only for Run.
    CommandLineResult ParseCommandLine(const std::vector<std::string>& inArguments, CommandLineSettings& outSettings,
        const PathQuery& inExists = IsExistingPath);

    // The name with the last "." of its last path element and what follows replaced by
    // ".qmr" (".qmr" appended when that element has no "."): "a.b/c.d.mod" gives "a.b/c.d.qmr".
    std::string DestinationNameFor(const std::string& inName);
}
