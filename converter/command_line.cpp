#include "converter/command_line.h"

#include <cctype>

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
            while (index < inOption.size() && std::isspace(static_cast<unsigned char>(inOption[index])))
                ++index;
            const bool negative = index < inOption.size() && inOption[index] == '-';
            if (index < inOption.size() && (inOption[index] == '+' || inOption[index] == '-'))
                ++index;

            const std::size_t firstDigit = index;
            int value = 0;
            while (index < inOption.size() && std::isdigit(static_cast<unsigned char>(inOption[index])))
                value = value * 10 + (inOption[index++] - '0');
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

        // Applies one option to the settings; false when it is malformed (m_Error says why).
        bool ParseOption(const std::string& inOption, CommandLineSettings& ioSettings)
        {
            if (inOption.size() < 2)
            {
                ioSettings.m_Error = "ERROR: \"" + inOption + "\" alone is no option.";
                return false;
            }
            switch (inOption[1])
            {
            case 'l':
                ioSettings.m_HasModOptions = true;
                if (ParseLeftOutChannel(inOption, ioSettings.m_LeftOutChannel))
                    return true;
                ioSettings.m_Error = "ERROR: /l takes a channel number from 1 to 4.";
                return false;
            case 't':
                ioSettings.m_HasModOptions = true;
                if (ParseTransposition(inOption, ioSettings.m_Transposition))
                    return true;
                ioSettings.m_Error = "ERROR: /t takes a number of half steps from 0 to 128.";
                return false;
            case 'x':
                if (inOption.size() == 2)
                {
                    ioSettings.m_Extended = true;
                    return true;
                }
                break;
            default:
                break;
            }
            ioSettings.m_Warnings.push_back("WARNING: Unknown option \"" + inOption + "\" ignored.");
            return true;
        }
    }

    CommandLineResult ParseCommandLine(const std::vector<std::string>& inArguments, CommandLineSettings& outSettings)
    {
        if (inArguments.empty())
            return CommandLineResult::NoArguments;

        bool optionsEnded = false;
        for (const std::string& argument : inArguments)
        {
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
            else if (!ParseOption(argument, outSettings))
                return CommandLineResult::Malformed;
        }
        return outSettings.m_Names.empty() ? CommandLineResult::MissingSource : CommandLineResult::Run;
    }

    std::string DestinationNameFor(const std::string& inName)
    {
        const std::size_t lastElement = inName.rfind('/') == std::string::npos ? 0 : inName.rfind('/') + 1;
        const std::size_t dot = inName.rfind('.');
        if (dot == std::string::npos || dot < lastElement)
            return inName + ".qmr";
        return inName.substr(0, dot) + ".qmr";
    }
}
