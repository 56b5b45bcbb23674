/*
 * Splits a verb's command line into options and file names in one pass, then converts option
 * values on request. Parsing checks names and the presence of values but not their content, which
 * is left to the number and model parsers. Those write their result only on success, so a caller
 * can preload a default.
 */
#include "qmrtool/verb_arguments.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace QMRTool
{
    // Options and files may be mixed in any order. Results are appended to the members, so an
    // object is meant for one call, and a failed call leaves what was collected before the
    // problem.
    bool VerbArguments::Parse(const std::vector<std::string>& inArguments, const std::vector<OptionSpec>& inOptions, std::size_t inMinFiles,
                              std::size_t inMaxFiles, std::string& outProblem)
    {
        for (std::size_t index = 0; index < inArguments.size(); ++index)
        {
            const std::string& argument = inArguments[index];
            // Returns before the file count is checked, so callers must test WantsHelp() before
            // they index Files().
            if (argument == "--help")
            {
                m_WantsHelp = true;
                return true;
            }
            // A single dash does not make an option: "-" and "-x" are taken as file names.
            if (argument.size() < 2 || argument.compare(0, 2, "--") != 0)
            {
                m_Files.push_back(argument);
                continue;
            }
            const std::size_t equals = argument.find('=');
            // Without an equals sign the position is npos and substr yields the whole argument.
            const std::string name = argument.substr(0, equals);
            const auto option = std::find_if(inOptions.begin(), inOptions.end(), [&name](const OptionSpec& inOption) { return inOption.m_Name == name; });
            if (option == inOptions.end())
            {
                outProblem = "unknown option " + name;
                return false;
            }
            if (!option->m_TakesValue)
            {
                if (equals != std::string::npos)
                {
                    outProblem = name + " takes no value";
                    return false;
                }
                m_Options.emplace_back(name, "");
                continue;
            }
            if (equals == std::string::npos && index + 1 == inArguments.size())
            {
                outProblem = name + " needs a value";
                return false;
            }
            // The separate form advances the index, so the value is not read again as an argument,
            // even if it begins with "--". "--rate=" stores an empty value.
            m_Options.emplace_back(name, equals != std::string::npos ? argument.substr(equals + 1) : inArguments[++index]);
        }
        if (m_Files.size() < inMinFiles)
        {
            outProblem = "missing file name";
            return false;
        }
        if (m_Files.size() > inMaxFiles)
        {
            outProblem = "too many file names";
            return false;
        }
        return true;
    }

    bool VerbArguments::Has(const std::string& inName) const
    {
        return std::any_of(m_Options.begin(), m_Options.end(), [&inName](const auto& inOption) { return inOption.first == inName; });
    }

    // A flag without a value also gives an empty string; Has() tells the cases apart.
    std::string VerbArguments::Value(const std::string& inName) const
    {
        // The last one given counts, as command line users expect.
        const auto option = std::find_if(m_Options.rbegin(), m_Options.rend(), [&inName](const auto& inOption) { return inOption.first == inName; });
        return option == m_Options.rend() ? std::string() : option->second;
    }

    bool ParseNumber(const std::string& inText, long inMin, long inMax, long& outValue)
    {
        // strtol alone would accept leading blanks and a plus sign, so these are refused first.
        if (inText.empty() || inText.find_first_not_of("-0123456789") != std::string::npos)
            return false;
        // strtol sets errno on overflow but does not clear it on success, so an old error would
        // reject a good number.
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(inText.c_str(), &end, 10);
        // Misplaced minus signs pass the character test but stop strtol early: "1-2" ends at the
        // "-" and is refused.
        if (errno != 0 || *end != '\0' || value < inMin || value > inMax)
            return false;
        outValue = value;
        return true;
    }

    bool ParseSidModel(const std::string& inText, Playback::SidModel& outModel)
    {
        if (inText != "6581" && inText != "8580")
            return false;
        outModel = inText == "6581" ? Playback::SidModel::Mos6581 : Playback::SidModel::Mos8580;
        return true;
    }
}
