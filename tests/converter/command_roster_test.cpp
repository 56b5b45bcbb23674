/*
 * Pins down how CommandRoster names, collects and reports the commands met in a source. MakeKey
 * turns a command number and a Source into a text key; AddToCommandRoster gathers keys, which
 * GetSortedRoster and the two print methods then show. Unsupported takes another path: it writes
 * warnings to the stream handed to the constructor and leaves the roster alone. The tests compare
 * whole texts, so spacing and line ends count.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "converter/command_roster.h"

namespace
{
    using Converter::CommandRoster;
    using Source = CommandRoster::Source;

    // One command number with the key expected from each source, so that a single row shows where
    // the two letter tables part.
    struct KeyCase
    {
        unsigned int m_Command;
        const char* m_ModKey;
        const char* m_SngKey;
    };

    TEST(CommandRoster, KeysFollowTheLetterTableOfEachSource)
    {
        // A key is the number in upper-case hex without a leading zero, then xx or xy. The sources
        // disagree on 0x0, 0x4, 0x7, 0xA, 0xB, 0xD and 0xE. The numbers tried from 0x10 up get xx
        // from both, so 0x1B gives 1Bxx.
        const KeyCase cases[] = {
            { 0x0, "0xy", "0xx" }, { 0x1, "1xx", "1xx" }, { 0x2, "2xx", "2xx" }, { 0x3, "3xx", "3xx" },
            { 0x4, "4xy", "4xx" }, { 0x5, "5xy", "5xy" }, { 0x6, "6xy", "6xy" }, { 0x7, "7xy", "7xx" },
            { 0x8, "8xx", "8xx" }, { 0x9, "9xx", "9xx" }, { 0xA, "Axy", "Axx" }, { 0xB, "Bxx", "Bxy" },
            { 0xC, "Cxx", "Cxx" }, { 0xD, "Dxx", "Dxy" }, { 0xE, "Exy", "Exx" }, { 0xF, "Fxx", "Fxx" },
            { 0x10, "10xx", "10xx" }, { 0x1B, "1Bxx", "1Bxx" }, { 0xFF, "FFxx", "FFxx" },
        };
        for (const KeyCase& c : cases)
        {
            // The number is streamed to tell the rows apart on failure; it prints in decimal, so
            // 0x1B shows as 27.
            EXPECT_EQ(CommandRoster::MakeKey(Source::Mod, c.m_Command), c.m_ModKey) << c.m_Command;
            EXPECT_EQ(CommandRoster::MakeKey(Source::Sng, c.m_Command), c.m_SngKey) << c.m_Command;
        }
    }

    TEST(CommandRoster, RosterIsSortedByteWiseWithEachKeyOnce)
    {
        std::ostringstream warnings;
        CommandRoster roster(Source::Mod, warnings);
        EXPECT_EQ(roster.GetSortedRoster(), "");

        // Seven calls, with 0x3 and 0x1 given twice, leave five keys. A space follows each key,
        // the last one included.
        for (unsigned char command : { 0x3, 0x1, 0x0, 0x3, 0xF, 0xA, 0x1 })
            roster.AddToCommandRoster(command);
        EXPECT_EQ(roster.GetSortedRoster(), "0xy 1xx 3xx Axy Fxx ");
        EXPECT_EQ(warnings.str(), "");
    }

    TEST(CommandRoster, SngRosterSortsLettersAfterDigits)
    {
        CommandRoster roster(Source::Sng);
        roster.AddToCommandRoster(0xF);
        roster.AddToCommandRoster(0xB);
        // The largest number here gives the first key: keys are ordered as text, and '1' comes
        // before 'B'.
        roster.AddToCommandRoster(0x10);
        EXPECT_EQ(roster.GetSortedRoster(), "10xx Bxy Fxx ");
    }

    TEST(CommandRoster, UnsupportedWarnsOncePerNameInTheSourceWording)
    {
        std::ostringstream modWarnings;
        CommandRoster mod(Source::Mod, modWarnings);
        mod.Unsupported("7xy (Tremolo)");
        mod.Unsupported("9xx (Set sample offset)");
        // A repeated name adds no second line, and the lines keep the order of the first calls.
        mod.Unsupported("7xy (Tremolo)");
        EXPECT_EQ(modWarnings.str(),
                  "WARNING: MOD command 7xy (Tremolo) is not supported by the converter.\n"
                  "WARNING: MOD command 9xx (Set sample offset) is not supported by the converter.\n");
        EXPECT_EQ(mod.GetSortedRoster(), "");

        std::ostringstream sngWarnings;
        CommandRoster sng(Source::Sng, sngWarnings);
        sng.Unsupported("Exx (Funktempo)");
        sng.Unsupported("Exx (Funktempo)");
        EXPECT_EQ(sngWarnings.str(), "WARNING: SNG command Exx (Funktempo) is not supported by the QMR driver.\n");
    }

    TEST(CommandRoster, ModReportLines)
    {
        CommandRoster roster(Source::Mod);
        roster.AddToCommandRoster(0x3);
        roster.AddToCommandRoster(0x1);
        roster.AddToCommandRoster(0x0);

        std::ostringstream output;
        // Three different counts, so that two swapped arguments would show in the text.
        roster.PrintModReport(output, 6, 12, 17);
        EXPECT_EQ(output.str(),
                  "\n"
                  "  MOD commands used:      0xy 1xx 3xx \n"
                  "  MOD patterns found:     6\n"
                  "\n"
                  "  QMR commands created:   12\n"
                  "  QMR sequences created:  17\n");
    }

    TEST(CommandRoster, ReportsOfEmptyRosters)
    {
        // Without keys the label keeps its padding, which lines up the values: they start after 26
        // characters in the MOD report and after 27 in the SNG report.
        std::ostringstream mod;
        CommandRoster(Source::Mod).PrintModReport(mod, 1, 2, 3);
        EXPECT_EQ(mod.str(),
                  "\n  MOD commands used:      \n  MOD patterns found:     1\n\n"
                  "  QMR commands created:   2\n  QMR sequences created:  3\n");

        std::ostringstream sng;
        CommandRoster(Source::Sng).PrintSngReport(sng, 40);
        EXPECT_EQ(sng.str(), "\n  GT2 commands used:       \n  QMR commands allocated:  40\n");
    }

    TEST(CommandRoster, SngReportLines)
    {
        CommandRoster roster(Source::Sng);
        roster.AddToCommandRoster(0xF);
        roster.AddToCommandRoster(0xB);

        std::ostringstream output;
        roster.PrintSngReport(output, 9);
        EXPECT_EQ(output.str(), "\n  GT2 commands used:       Bxy Fxx \n  QMR commands allocated:  9\n");
    }
}
