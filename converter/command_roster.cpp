/*
 * Records command numbers as short text keys and prints them, sorted, in a MOD or an SNG report. A
 * bit per number keeps the key list free of duplicates, while dropped commands go through a
 * separate list of names that limits each to one warning. The source kind given at construction
 * picks the key endings and the warning text. A report shows what has been added so far, so it
 * belongs after the last command is added.
 */
#include "converter/command_roster.h"

#include <algorithm>
#include <cstdio>

namespace Converter
{
    namespace
    {
        // Command numbers whose key ends in "y" (two nibble parameters), as a bit per number.
        constexpr unsigned int ModNibbleCommands = (1u << 0x0) | (1u << 0x4) | (1u << 0x5) | (1u << 0x6) | (1u << 0x7) | (1u << 0xA) | (1u << 0xE);
        constexpr unsigned int SngNibbleCommands = (1u << 0x5) | (1u << 0x6) | (1u << 0xB) | (1u << 0xD);
    }

    // The warning stream is kept by reference, so it must outlive this object.
    CommandRoster::CommandRoster(Source inSource, std::ostream& inWarnings)
        : m_Source(inSource)
        , m_Warnings(inWarnings)
    {
    }

    void CommandRoster::AddToCommandRoster(unsigned char inCommand)
    {
        // Each command number has a key of its own, so a number seen before adds nothing.
        if (m_AddedCommands.test(inCommand))
            return;
        m_AddedCommands.set(inCommand);
        m_Roster.push_back(MakeKey(m_Source, inCommand));
    }

    void CommandRoster::Unsupported(std::string_view inName)
    {
        if (Contains(m_ReportedNames, inName))
            return;

        if (m_Source == Source::Mod)
            m_Warnings << "WARNING: MOD command " << inName << " is not supported by the converter." << std::endl;
        else
            m_Warnings << "WARNING: SNG command " << inName << " is not supported by the QMR driver." << std::endl;
        // The text is copied, so the caller's characters need not outlive the call.
        m_ReportedNames.emplace_back(inName);
    }

    std::string CommandRoster::MakeKey(Source inSource, unsigned int inCommand)
    {
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%X", inCommand);

        const unsigned int nibbleCommands = inSource == Source::Mod ? ModNibbleCommands : SngNibbleCommands;
        // The masks hold bits for numbers below 16 only, and the bound also keeps the shift within
        // the width of the type. For MOD, 0xE gives "Exy" and 0x1 gives "1xx"; for SNG, 0xE gives
        // "Exx".
        const bool nibbles = inCommand < 16 && (nibbleCommands & (1u << inCommand)) != 0;
        return std::string(digits) + 'x' + (nibbles ? 'y' : 'x');
    }

    std::string CommandRoster::GetSortedRoster() const
    {
        // Sorting a copy leaves the stored keys in order of first use.
        std::vector<std::string> sorted = m_Roster;
        std::sort(sorted.begin(), sorted.end());

        std::string joined;
        // With MOD commands 0xE and 0x1 added, this gives "1xx Exy "; an empty roster gives an
        // empty text.
        for (const std::string& key : sorted)
            joined += key + ' ';
        return joined;
    }

    void CommandRoster::PrintModReport(std::ostream& inOutput, int inPatternCount, int inCommandCount, int inSequenceCount) const
    {
        const std::string roster = GetSortedRoster();
        inOutput << std::endl;
        inOutput << "  MOD commands used:      " << roster << "\n";
        inOutput << "  MOD patterns found:     " << inPatternCount << "\n\n";
        inOutput << "  QMR commands created:   " << inCommandCount << "\n";
        inOutput << "  QMR sequences created:  " << inSequenceCount << std::endl;
    }

    void CommandRoster::PrintSngReport(std::ostream& inOutput, int inCommandCount) const
    {
        const std::string roster = GetSortedRoster();
        inOutput << std::endl;
        inOutput << "  GT2 commands used:       " << roster << "\n";
        inOutput << "  QMR commands allocated:  " << inCommandCount << std::endl;
    }

    bool CommandRoster::Contains(const std::vector<std::string>& inList, std::string_view inText)
    {
        return std::find(inList.begin(), inList.end(), inText) != inList.end();
    }
}
