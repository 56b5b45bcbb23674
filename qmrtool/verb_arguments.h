#pragma once

// The arguments of one verb: options ("--name", "--name value" or "--name=value") and the file
// names around them, checked against the options the verb knows.
#include <string>
#include <vector>

#include "playback/psid_file.h"

namespace QMRTool
{
    struct OptionSpec
    {
        std::string m_Name;  // with the leading "--"
        bool m_TakesValue = false;
    };

    class VerbArguments
    {
    public:
        // False with outProblem set when an option is unknown or lacks its value, or when the
        // count of file names is outside [inMinFiles, inMaxFiles]; "--help" always parses.
        bool Parse(const std::vector<std::string>& inArguments, const std::vector<OptionSpec>& inOptions, std::size_t inMinFiles,
                   std::size_t inMaxFiles, std::string& outProblem);

        bool WantsHelp() const { return m_WantsHelp; }
        bool Has(const std::string& inName) const;
        // The option's value; empty when it was not given.
        std::string Value(const std::string& inName) const;
        const std::vector<std::string>& Files() const { return m_Files; }

    private:
        bool m_WantsHelp = false;
        std::vector<std::pair<std::string, std::string>> m_Options;
        std::vector<std::string> m_Files;
    };

    // A whole decimal number (with an optional minus sign) within [inMin, inMax].
    bool ParseNumber(const std::string& inText, long inMin, long inMax, long& outValue);

    // "6581" or "8580".
    bool ParseSidModel(const std::string& inText, Playback::SidModel& outModel);
}
