/*
 * Sorts the program's arguments into names, settings, warnings and errors, and derives an output
 * name from a source name. Arguments are taken from left to right: each is first judged by its
 * shape, and one that looks like an option is tried as a setting before it may count as a name.
 * The parser adds to the settings object it is given and does not clear it, so names and warnings
 * gathered before an early return stay there. The file system is asked only through the query the
 * caller passes in, for which the existence check here has a fitting form.
 */
#include "converter/command_line.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace Converter
{
    namespace
    {
        // An option starts with "-" or "/". A "/" followed later by another "/" starts an
        // absolute path instead, so that such names can be converted.
        bool IsOption(const std::string& inArgument)
        {
            if (inArgument.empty())
                return false;
            if (inArgument[0] == '-')
                return true;
            return inArgument[0] == '/' && inArgument.find('/', 1) == std::string::npos;
        }

        // "/l:<digit>" with the digit 1 to 4.
        bool ParseLeftOutChannel(const std::string& inOption, int& outChannel)
        {
            // The size test comes first, so the indexes after it are in range: "/l:3" gives 3,
            // while "/l", "/l:" and "/l:12" fail.
            if (inOption.size() != 4 || inOption[2] != ':' || inOption[3] < '1' || inOption[3] > '4')
                return false;
            outChannel = inOption[3] - '0';
            return true;
        }

        // "/t:<number>" with one to three characters of number text, read the way strtol reads
        // it (white space, sign, digits up to the first non-digit); the value must be 0 to 128.
        bool ParseTransposition(const std::string& inOption, int& outTransposition)
        {
            if (inOption.size() < 4 || inOption.size() > 6 || inOption[2] != ':')
                return false;

            std::size_t index = 3;
            // The cast matters: isspace and isdigit are undefined for negative char values, which
            // bytes above 127 can be.
            while (index < inOption.size() && std::isspace(static_cast<unsigned char>(inOption[index])))
                ++index;
            const bool negative = index < inOption.size() && inOption[index] == '-';
            if (index < inOption.size() && (inOption[index] == '+' || inOption[index] == '-'))
                ++index;

            const std::size_t firstDigit = index;
            int value = 0;
            while (index < inOption.size() && std::isdigit(static_cast<unsigned char>(inOption[index])))
                value = value * 10 + (inOption[index++] - '0');
            // Text after the digits is ignored, so "/t:12a" gives 12, and "/t:-0" passes as 0. At
            // most three digits fit, so the value cannot exceed 999 and the sum cannot overflow.
            if (index == firstDigit || (negative && value != 0) || value > 128)
                return false;

            outTransposition = value;
            return true;
        }

        bool IsOneOf(const std::string& inArgument, std::initializer_list<const char*> inNames)
        {
            for (const char* name : inNames)
            {
                if (inArgument == name)
                    return true;
            }
            return false;
        }

        // Unknown costs only a warning and parsing goes on; Malformed ends the run with an error,
        // unless the argument names an entry at the root.
        enum class OptionOutcome
        {
            Applied,
            Unknown,
            Malformed
        };

        // Applies one option to the settings when it is one of the tool's and well formed; an
        // unknown or malformed option leaves them unchanged.
        OptionOutcome ApplyOption(const std::string& inOption, CommandLineSettings& ioSettings)
        {
            if (inOption.size() < 2)
                return OptionOutcome::Malformed;
            // The first character is not looked at again, so "-x" works like "/x".
            switch (inOption[1])
            {
            case 'l':
                if (!ParseLeftOutChannel(inOption, ioSettings.m_LeftOutChannel))
                    return OptionOutcome::Malformed;
                ioSettings.m_HasModOptions = true;
                return OptionOutcome::Applied;
            case 't':
                if (!ParseTransposition(inOption, ioSettings.m_Transposition))
                    return OptionOutcome::Malformed;
                ioSettings.m_HasModOptions = true;
                return OptionOutcome::Applied;
            case 'x':
                // Longer words such as "/xyz" are unknown, not malformed, so they don't stop the
                // run.
                if (inOption.size() != 2)
                    return OptionOutcome::Unknown;
                ioSettings.m_Extended = true;
                return OptionOutcome::Applied;
            default:
                return OptionOutcome::Unknown;
            }
        }

        std::string MalformedOptionError(const std::string& inOption)
        {
            if (inOption.size() < 2)
                return "ERROR: \"" + inOption + "\" alone is no option.";
            return inOption[1] == 'l' ? "ERROR: /l takes a channel number from 1 to 4." : "ERROR: /t takes a number of half steps from 0 to 128.";
        }

        // "/tmp" or "/home": no option of the tool, but a file or folder at the root, which the
        // user can only have meant as a name.
        bool IsRootEntry(const std::string& inArgument, const PathQuery& inExists)
        {
            // The size test keeps "/" alone from counting as a name, although the root exists.
            return inArgument.size() > 1 && inArgument[0] == '/' && inExists(inArgument);
        }
    }

    bool IsExistingPath(const std::string& inName)
    {
        // With an error code, exists does not throw; a failed query counts as not existing.
        std::error_code error;
        return std::filesystem::exists(inName, error);
    }

    CommandLineResult ParseCommandLine(const std::vector<std::string>& inArguments, CommandLineSettings& outSettings, const PathQuery& inExists)
    {
        if (inArguments.empty())
            return CommandLineResult::NoArguments;

        bool optionsEnded = false;
        for (const std::string& argument : inArguments)
        {
            // After "--" even "-x" or a second "--" is a name.
            if (optionsEnded || !IsOption(argument))
            {
                // An empty argument names no file.
                if (!argument.empty())
                    outSettings.m_Names.push_back(argument);
                continue;
            }
            if (argument == "--")
                optionsEnded = true;
            else if (IsOneOf(argument, { "--help", "-h", "/?" }))
                return CommandLineResult::Help;
            else if (IsOneOf(argument, { "--version", "-V" }))
                return CommandLineResult::Version;
            else
            {
                const OptionOutcome outcome = ApplyOption(argument, outSettings);
                // A valid option wins over a root entry of the same name: a file "/x" can be named
                // only after "--".
                if (outcome == OptionOutcome::Applied)
                    continue;
                // This must come before the outcome is judged: "/tmp" begins like /t and is
                // malformed, yet it is kept as a name when it exists.
                if (IsRootEntry(argument, inExists))
                    outSettings.m_Names.push_back(argument);
                else if (outcome == OptionOutcome::Unknown)
                    outSettings.m_Warnings.push_back("WARNING: Unknown option \"" + argument + "\" ignored.");
                else
                {
                    outSettings.m_Error = MalformedOptionError(argument);
                    return CommandLineResult::Malformed;
                }
            }
        }
        // Warnings alone don't prevent a run.
        return outSettings.m_Names.empty() ? CommandLineResult::MissingSource : CommandLineResult::Run;
    }

    std::string DestinationNameFor(const std::string& inName)
    {
        const std::size_t lastElement = inName.rfind('/') == std::string::npos ? 0 : inName.rfind('/') + 1;
        const std::size_t dot = inName.rfind('.');
        // A dot before the last element belongs to a folder: "a.b/song" has its dot at 1 and its
        // last element at 4, so it becomes "a.b/song.qmr".
        if (dot == std::string::npos || dot < lastElement)
            return inName + ".qmr";
        return inName.substr(0, dot) + ".qmr";
    }
}
