// The example GoatTracker 2 song must be one that GoatTracker 2 itself plays and packs. Its
// documentation calls it an error when an instrument's wave, pulse or filter pointer or an 8xx,
// 9xx or Axx command names a jump row ("FF xx"); table positions count from 1, 0 meaning none,
// so a pointer past the table's last row names no row at all.
#include "support/example_sources.h"
#include "support/sng_sections.h"
#include "support/temp_directory.h"
#include "support/sng_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<unsigned char>;

    constexpr unsigned char Jump = 0xff;
    // Pattern commands that set the wave, pulse and filter pointer, in table order.
    constexpr unsigned char PointerCommands[] = { 0x8, 0x9, 0xa };
    // Instrument record bytes of the wave, pulse and filter pointer, in table order.
    constexpr int PointerBytes[] = { 2, 3, 4 };
    const char* const TableNames[] = { "wave", "pulse", "filter" };

    enum class Instruments
    {
        All,
        Played   // only those that a pattern names
    };

    bool NamesAProgramRow(const Converter::SngTable& inTable, unsigned char inPointer)
    {
        return inPointer == 0 || (inPointer <= inTable.m_RowCount && inTable.Left(inPointer) != Jump);
    }

    // Every pointer of the song that names no row or a jump row, one text each.
    std::vector<std::string> PointerFaults(const Bytes& inSong, Instruments inInstruments)
    {
        TestSupport::SngSections sections;
        if (!sections.Read(inSong))
            return { "the song is cut short" };
        const Converter::SngInstruments& instruments = sections.m_Instruments;
        const Converter::SngTable* tables = sections.m_Tables;
        const std::vector<Converter::SngPattern>& patterns = sections.m_Patterns;

        std::vector<std::string> faults;
        std::set<int> played;
        for (int index = 0; index < static_cast<int>(patterns.size()); ++index)
        {
            for (int row = 0; row < patterns[index].ConvertedRowCount(); ++row)
            {
                const unsigned char* bytes = patterns[index].Row(row);
                played.insert(bytes[1]);
                for (int table = 0; table < 3; ++table)
                {
                    if (bytes[2] == PointerCommands[table] && !NamesAProgramRow(tables[table], bytes[3]))
                        faults.push_back("pattern " + std::to_string(index) + " row " + std::to_string(row) + ": " + TableNames[table] + " command " +
                                         std::to_string(bytes[3]));
                }
            }
        }
        for (int number = 1; number <= instruments.m_Count; ++number)
        {
            if (inInstruments == Instruments::Played && played.count(number) == 0)
                continue;
            for (int table = 0; table < 3; ++table)
            {
                const unsigned char pointer = instruments.Record(number)[PointerBytes[table]];
                if (!NamesAProgramRow(tables[table], pointer))
                    faults.push_back("instrument " + std::to_string(number) + ": " + TableNames[table] + " pointer " + std::to_string(pointer));
            }
        }
        return faults;
    }

    TEST(DemoSngPointers, TheCheckFindsPointersOntoJumpsAndPastTheTable)
    {
        // The fault the example once had: 0-based positions, so pointers land on jump rows.
        TestSupport::SngInstrument lead;
        lead.m_WavePointer = 2;
        lead.m_PulsePointer = 3;
        TestSupport::SngBuilder builder;
        builder.Subtune({ 0x00 }, { 0x00 }, { 0x00 })
            .Instrument(lead)
            .Wave({ { 0x41, 0x00 }, { 0xff, 0x00 } })
            .Pulse({ { 0x88, 0x00 }, { 0xff, 0x00 } })
            .Filter({ { 0x90, 0xf1 }, { 0xff, 0x00 } })
            .Pattern({ { 0x60, 1, 0x8, 0x01 }, { 0xbd, 0, 0xa, 0x02 }, { 0xbd, 0, 0x9, 0x00 } });
        EXPECT_EQ(PointerFaults(builder.Build(), Instruments::All),
                  (std::vector<std::string>{ "pattern 0 row 1: filter command 2", "instrument 1: wave pointer 2", "instrument 1: pulse pointer 3" }));
    }

    TEST(DemoSngPointers, EveryPointerOfTheExampleNamesAProgramRow)
    {
        const Bytes demo = TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/examples/demo.sng");
        ASSERT_FALSE(demo.empty());
        EXPECT_EQ(PointerFaults(demo, Instruments::All), std::vector<std::string>{});
    }

    TEST(DemoSngPointers, GoatTrackerExampleSongsObeyTheSameRule)
    {
        const std::vector<std::string> examples = TestSupport::FilesWithExtensions(TestSupport::GoatTrackerExamplesFolder, { ".sng" });
        if (examples.empty())
            GTEST_SKIP() << "the goattracker package is not installed";

        // sixpack.sng keeps an instrument that no pattern plays whose wave pointer names a
        // jump row; the rule holds for every instrument that sounds.
        for (const std::string& example : examples)
            EXPECT_EQ(PointerFaults(TestSupport::ReadWholeFile(example), Instruments::Played), std::vector<std::string>{}) << example;
    }
}
