#pragma once

// Collects the source commands a song uses, warns once per command the conversion drops,
// and prints the conversion report; one object per converter, keyed for MOD or SNG.
#include <bitset>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace Converter
{
    class CommandRoster final
    {
    public:
        enum class Source
        {
            Mod,
            Sng
        };

        explicit CommandRoster(Source inSource, std::ostream& inWarnings = std::cerr);

        // Adds the key of a command number ("1xx", "4xy", ...) unless it is there already.
        void AddToCommandRoster(unsigned char inCommand);
        // Prints a warning for a command name the first time it is reported.
        void Unsupported(std::string_view inName);

        // The key of a command number: upper-case hexadecimal, then "x", then "x" or "y".
        static std::string MakeKey(Source inSource, unsigned int inCommand);
        // The keys sorted byte-wise, each followed by one blank.
        std::string GetSortedRoster() const;

        void PrintModReport(std::ostream& inOutput, int inPatternCount, int inCommandCount, int inSequenceCount) const;
        void PrintSngReport(std::ostream& inOutput, int inCommandCount) const;

    private:
        static bool Contains(const std::vector<std::string>& inList, std::string_view inText);

        Source m_Source;
        std::ostream& m_Warnings;
        std::bitset<256> m_AddedCommands;
        std::vector<std::string> m_Roster;
        std::vector<std::string> m_ReportedNames;
    };
}
