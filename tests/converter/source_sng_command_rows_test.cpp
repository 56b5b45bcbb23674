#include "support/checked_run.h"
#include "support/driver_image_builder.h"
#include "support/sng_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
    // A driver whose commands table has 16 rows: room for speed rows 1 to 14 behind row 0 and
    // the tie command behind them.
    TestSupport::Bytes DriverWithSixteenCommands()
    {
        TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout(127);
        const auto commands = std::find_if(layout.m_Tables.begin(), layout.m_Tables.end(), [](const auto& inTable) { return inTable.m_Name == "Commands"; });
        commands->m_RowCount = 16;
        return TestSupport::BuildTestDriver(layout).BuildPRG();
    }

    // A song whose speed table has the given number of rows and whose one pattern slides up by the last of them.
    TestSupport::Bytes SongWithSpeedRows(int inCount)
    {
        TestSupport::SngBuilder::TableRows speeds(static_cast<std::size_t>(inCount), { 0x00, 0x20 });
        TestSupport::SngBuilder builder;
        builder.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Instrument({}).Speed(speeds).Pattern({ { 0x60, 1, 0x1, static_cast<unsigned char>(inCount) }, { 0xbd, 0, 0x3, 0x00 } });
        return builder.Build();
    }

    TEST(SngCommandRows, ASpeedTableLongerThanTheDriverCommandsTableIsTooComplex)
    {
        struct Case
        {
            int m_SpeedRows;
            int m_ExitStatus;
            std::string m_Message;
        };
        const Case cases[] = {
            { 14, 0, "" },
            { 15, 1, "\nSong is too complex; exceeded the 16 rows available in the \"Commands\" table.\n" },
            { 62, 1, "\nSong is too complex; exceeded the 16 rows available in the \"Commands\" table.\n" },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_SpeedRows);
            const TestSupport::CheckedRunResult result = TestSupport::RunChecked({ DriverWithSixteenCommands(), SongWithSpeedRows(test.m_SpeedRows), "song.sng", true, {} });
            EXPECT_EQ(result.m_Breaches, "");
            EXPECT_EQ(result.m_ExitStatus, test.m_ExitStatus) << result.m_Errors;
            if (test.m_ExitStatus != 0)
            {
                EXPECT_NE(result.m_Errors.find(test.m_Message), std::string::npos) << result.m_Errors;
            }
        }
    }
}
