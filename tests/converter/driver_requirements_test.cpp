/*
 * Checks which drivers are accepted for conversion, first by asking DriverRequirements directly
 * and then by running the tool. Both parts share the table RequirementCases: each row changes a
 * fresh copy of the full test layout and says whether the result still meets the requirements. The
 * direct test loads the built driver into a song interface, while the runs convert the example
 * sources with it and look at exit status, error text and reported breaches. A separate test puts
 * the shipped driver through the direct check.
 */
#include "converter/driver_requirements.h"

#include "support/checked_run.h"
#include "support/driver_image_builder.h"
#include "support/song_interface_setup.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using Editor::DriverInfo;
    using TestSupport::Bytes;
    using TestSupport::TestDriverLayout;

    // QMR_SOURCE_DIR has to be defined by the build. The shipped driver and the example sources
    // are read from below it.
    const std::string SourceDirectory = QMR_SOURCE_DIR;

    // The test driver with as many sequences as a conversion may use.
    TestDriverLayout FullLayout()
    {
        return TestSupport::MakeTestDriverLayout(Converter::DriverRequirements::MinSequenceCount);
    }

    // Returns a reference into the layout, so that callers change the table in place. An unknown
    // name throws, which keeps a misspelt one from passing as a case without effect.
    DriverInfo::TableDefinition& TableNamed(TestDriverLayout& ioLayout, const std::string& inName)
    {
        const auto table = std::find_if(ioLayout.m_Tables.begin(), ioLayout.m_Tables.end(), [&](const auto& inTable) { return inTable.m_Name == inName; });
        if (table == ioLayout.m_Tables.end())
            throw std::invalid_argument("no table " + inName);
        return *table;
    }

    // A reshaped table may no longer fit its place among the others, so it moves into room of
    // its own in front of the sequences, which move up behind it.
    DriverInfo::TableDefinition& MovedTable(TestDriverLayout& ioLayout, const std::string& inName)
    {
        DriverInfo::TableDefinition& table = TableNamed(ioLayout, inName);
        // The table takes the old start of the sequences before that start moves up by 0x800,
        // which gives it 2048 bytes of its own. With the two steps swapped, table and sequences
        // would share an address.
        table.m_Address = ioLayout.m_MusicData.m_Sequence00Address;
        ioLayout.m_MusicData.m_Sequence00Address += 0x800;
        return table;
    }

    std::function<void(TestDriverLayout&)> Columns(const std::string& inTable, unsigned short inCount)
    {
        // The name and the count are captured by copy, because the returned function runs long
        // after this call has ended.
        return [=](TestDriverLayout& ioLayout) { MovedTable(ioLayout, inTable).m_ColumnCount = inCount; };
    }

    std::function<void(TestDriverLayout&)> Rows(const std::string& inTable, unsigned short inCount)
    {
        return [=](TestDriverLayout& ioLayout) { MovedTable(ioLayout, inTable).m_RowCount = inCount; };
    }

    std::function<void(TestDriverLayout&)> Without(const std::string& inTable)
    {
        // Unlike TableNamed, this accepts a name that is not there and then leaves the layout as
        // it was. The other tables keep their addresses, so a gap stays where the table was.
        return [=](TestDriverLayout& ioLayout) {
            auto& tables = ioLayout.m_Tables;
            tables.erase(std::remove_if(tables.begin(), tables.end(), [&](const auto& inDefinition) { return inDefinition.m_Name == inTable; }), tables.end());
        };
    }

    // One altered driver: m_Change edits a full layout, and m_Met tells whether the outcome should
    // still be accepted. The description labels failures through SCOPED_TRACE.
    struct RequirementCase
    {
        const char* m_Description;
        std::function<void(TestDriverLayout&)> m_Change;
        bool m_Met;
    };

    // Rows on both sides of a limit fix it. Instruments fail with 5 and with 7 columns, so six are
    // required exactly, while 31 rows fail and 64 pass. Commands need three columns and at least 2
    // rows, and 65 rows are too many. For HR and Init the column count is not checked here, not
    // even a count of zero.
    const RequirementCase RequirementCases[] = {
        { "the full test driver", [](TestDriverLayout&) {}, true },
        { "more sequences than needed", [](TestDriverLayout& ioLayout) { ioLayout.m_MusicData.m_SequenceCount = 128; }, true },
        { "126 sequences", [](TestDriverLayout& ioLayout) { ioLayout.m_MusicData.m_SequenceCount = 126; }, false },
        { "2 tracks", [](TestDriverLayout& ioLayout) { ioLayout.m_MusicData.m_TrackCount = 2; }, false },
        { "instruments of 5 columns", Columns("Instruments", 5), false },
        { "instruments of 7 columns", Columns("Instruments", 7), false },
        { "31 instruments", Rows("Instruments", 31), false },
        { "64 instruments", Rows("Instruments", 64), true },
        { "commands of 2 columns", Columns("Commands", 2), false },
        { "commands of 4 columns", Columns("Commands", 4), false },
        { "1 command", Rows("Commands", 1), false },
        { "2 commands", Rows("Commands", 2), true },
        { "65 commands", Rows("Commands", 65), false },
        { "\"Wave\" of 1 column", Columns("Wave", 1), false },
        { "\"Wave\" of 3 columns", Columns("Wave", 3), false },
        { "\"Pulse\" of 2 columns", Columns("Pulse", 2), false },
        { "\"Filter\" of 4 columns", Columns("Filter", 4), false },
        { "\"Arp\" of 2 columns", Columns("Arp", 2), false },
        { "\"Tempo\" of 2 columns", Columns("Tempo", 2), false },
        { "\"Tempo\" without rows", Rows("Tempo", 0), false },
        { "\"Wave\" of one row", Rows("Wave", 1), true },
        { "\"HR\" of 1 column", Columns("HR", 1), true },
        { "\"Init\" of 3 columns", Columns("Init", 3), true },
        // A table the driver lacks is reported by the conversion that needs it.
        { "no \"HR\" table", Without("HR"), true },
        { "\"Init\" without columns", Columns("Init", 0), true },
    };

    TEST(DriverRequirements, HoldForDriversThatServeEveryConversion)
    {
        for (const RequirementCase& requirement : RequirementCases)
        {
            SCOPED_TRACE(requirement.m_Description);
            // A new layout for each row, since changes would otherwise pile up from one case to
            // the next.
            TestDriverLayout layout = FullLayout();
            requirement.m_Change(layout);
            TestSupport::SongInterfaceSetup setup;
            // The altered driver must still load, so that a refusal comes from the requirements
            // and not from a failed load.
            ASSERT_TRUE(setup.Load(layout));
            EXPECT_EQ(Converter::DriverRequirements::AreMetBy(setup.Interface()), requirement.m_Met);
        }
    }

    TEST(DriverRequirements, TheShippedDriverMeetsThem)
    {
        TestSupport::SongInterfaceSetup setup;
        // Reads the real driver file, so a change to it that breaks a requirement shows up here
        // even while the built test driver still passes.
        ASSERT_TRUE(setup.Load(TestSupport::ReadWholeFile(SourceDirectory + "/drivers/qmrdriver11_00.prg")));
        EXPECT_TRUE(Converter::DriverRequirements::AreMetBy(setup.Interface()));
    }

    // The tool with a built driver, on each example source.
    std::vector<TestSupport::CheckedRunResult> ConvertExamples(const TestDriverLayout& inLayout)
    {
        std::vector<TestSupport::CheckedRunResult> results;
        // The order matters to callers that index the results: 0 is the MOD run and 1 is the SNG
        // run.
        for (const std::string example : { "demo.mod", "demo.sng" })
        {
            TestSupport::CheckedRunInput input;
            input.m_Driver = TestSupport::BuildTestDriver(inLayout).BuildPRG();
            input.m_Source = TestSupport::ReadWholeFile(SourceDirectory + "/examples/" + example);
            input.m_SourceName = example;
            // True for the first run and false for the second, so one call covers both an existing
            // and a new destination.
            input.m_DestinationExists = results.empty();
            results.push_back(TestSupport::RunChecked(input));
        }
        return results;
    }

    // Converts the examples with the driver of every case that meets the requirements or not, as asked.
    void ForEachCaseRun(bool inMet, const std::function<void(const TestSupport::CheckedRunResult&)>& inCheck)
    {
        // Both examples are run for each chosen row. Breaches are checked here for all of them, so
        // inCheck needs to look only at what is special to its test.
        for (const RequirementCase& requirement : RequirementCases)
        {
            if (requirement.m_Met != inMet)
                continue;
            SCOPED_TRACE(requirement.m_Description);
            TestDriverLayout layout = FullLayout();
            requirement.m_Change(layout);
            for (const TestSupport::CheckedRunResult& result : ConvertExamples(layout))
            {
                EXPECT_EQ(result.m_Breaches, "");
                inCheck(result);
            }
        }
    }

    TEST(DriverRequirementsRun, ADriverThatFallsShortFailsToLoad)
    {
        ForEachCaseRun(false, [](const TestSupport::CheckedRunResult& inResult) {
            EXPECT_EQ(inResult.m_ExitStatus, 1);
            // The whole error text is compared, so a driver that falls short must be turned away
            // before the conversion adds messages of its own.
            EXPECT_EQ(inResult.m_Errors, "ERROR: Driver failed to load.\n");
        });
    }

    TEST(DriverRequirementsRun, ADriverThatMeetsThemConvertsBothSources)
    {
        // The unchanged layout has to succeed, which shows that failures in the altered cases come
        // from their change and not from the test driver itself.
        for (const TestSupport::CheckedRunResult& result : ConvertExamples(FullLayout()))
        {
            EXPECT_EQ(result.m_Breaches, "");
            EXPECT_EQ(result.m_ExitStatus, 0) << result.m_Errors;
        }
    }

    // Some of these shapes make a conversion too complex, which is reported like any other.
    TEST(DriverRequirementsRun, EveryDriverThatMeetsThemEndsTheConversionSoundly)
    {
        // The check is empty because the exit status may differ between these shapes; what must
        // hold is the empty m_Breaches that ForEachCaseRun expects.
        ForEachCaseRun(true, [](const TestSupport::CheckedRunResult&) {});
    }

    // Without HR the driver still meets the requirements, so the lack comes to light during the
    // conversion: the MOD example fails, while the SNG example succeeds with the same driver.
    TEST(DriverRequirementsRun, AMissingTableIsReportedByTheConversionThatNeedsIt)
    {
        TestDriverLayout layout = FullLayout();
        Without("HR")(layout);
        const std::vector<TestSupport::CheckedRunResult> results = ConvertExamples(layout);
        EXPECT_EQ(results[0].m_Breaches, "");
        EXPECT_EQ(results[0].m_ExitStatus, 1);
        // The leading line break requires the message to start a line of its own after earlier
        // output, unlike the load error, which is the entire text.
        EXPECT_NE(results[0].m_Errors.find("\nERROR: The specified table is not defined in this driver.\n"), std::string::npos) << results[0].m_Errors;
        EXPECT_EQ(results[1].m_Breaches, "");
        EXPECT_EQ(results[1].m_ExitStatus, 0) << results[1].m_Errors;
    }
}
