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

        bool ParseOption(const std::string& inOption, CommandLineSettings& ioSettings)
        {
            if (inOption.size() < 2)
                return false;
            switch (inOption[1])
            {
            case 'l':
                return ParseLeftOutChannel(inOption, ioSettings.m_LeftOutChannel);
            case 't':
                return ParseTransposition(inOption, ioSettings.m_Transposition);
            case 'x':
                // Only "/x" itself; longer options beginning with x stay ignored.
                ioSettings.m_Extended = ioSettings.m_Extended || inOption.size() == 2;
                return true;
            default:
                return true;
            }
        }
    }

    CommandLineResult ParseCommandLine(const std::vector<std::string>& inArguments, CommandLineSettings& outSettings)
    {
        if (inArguments.empty())
            return CommandLineResult::NoArguments;

        for (const std::string& argument : inArguments)
        {
            if (IsOption(argument))
            {
                if (!ParseOption(argument, outSettings))
                    return CommandLineResult::Malformed;
            }
            else if (outSettings.m_SourceName.empty())
                outSettings.m_SourceName = argument;
            else
                outSettings.m_DestinationName = DestinationNameFor(argument);
        }

        if (outSettings.m_SourceName.empty())
            return CommandLineResult::MissingSource;
        if (outSettings.m_DestinationName.empty())
            outSettings.m_DestinationName = DestinationNameFor(outSettings.m_SourceName);
        return CommandLineResult::Run;
    }

    std::string DestinationNameFor(const std::string& inName)
    {
        return inName.substr(0, inName.rfind('.')) + ".qmr";
    }
}
