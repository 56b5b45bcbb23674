#pragma once

// Reads the options and file names of one run from the command line and derives the name of
// the song file to write.
#include <string>
#include <vector>

namespace Converter
{
    struct CommandLineSettings
    {
        std::string m_SourceName;
        std::string m_DestinationName;
        int m_LeftOutChannel = 4;
        int m_Transposition = 0;
        bool m_Extended = false;    // /x: the extended conversion
    };

    enum class CommandLineResult
    {
        Run,            // a source name was given and every option was well formed
        NoArguments,    // nothing was given: the usage text is all that is asked for
        Malformed,      // parsing stopped at a malformed option
        MissingSource   // only options were given
    };

    // Parses the arguments after the program name. The settings are complete only for Run.
    CommandLineResult ParseCommandLine(const std::vector<std::string>& inArguments, CommandLineSettings& outSettings);

    // The text up to the last "." (or all of it when there is none) followed by ".qmr".
    std::string DestinationNameFor(const std::string& inName);
}
