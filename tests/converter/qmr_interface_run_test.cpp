/*
 * Tries the driver that ships with the project, first through QMR::Interface in this process and
 * then through the converter program, run on a small module in a temporary directory. The
 * converter is started in that directory and finds its driver below it, so a test picks the driver
 * by writing other bytes to that path. Runs are judged by exit status, messages and the files left
 * behind.
 */
#include "support/mod_builder.h"
#include "support/program_run.h"
#include "support/song_interface_setup.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using TestSupport::Bytes;

    const std::string ShippedDriver = std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg";

    TEST(InterfaceShippedDriver, LoadsWithTheTablesAndMusicDataAConversionNeeds)
    {
        TestSupport::TestPlatform platform;
        QMR::Interface song(&platform);
        ASSERT_TRUE(song.LoadFile(ShippedDriver));

        EXPECT_FALSE(song.GetDriverName().empty());
        // The order has to follow QMR::TableKind. A kind added there without a width here would be
        // compared with 0.
        const int column_counts[QMR::TableKind::Count] = { 6, 3, 2, 3, 3, 2, 1, 1, 2 };
        for (int kind = 0; kind < QMR::TableKind::Count; ++kind)
            EXPECT_EQ(song.GetTable(kind).m_ColumnCount, column_counts[kind]) << kind;
        EXPECT_TRUE(song.IsCommandSupported(0, false));
        EXPECT_EQ(song.GetWrapFormat(2).m_TargetColumn, 1);
        EXPECT_GT(song.GetTableData(0).m_TextFieldSize, 0);
        // 0x7e is 126, so the entry and the event below name the same sequence, and the driver has
        // to offer at least 127.
        EXPECT_TRUE(song.AppendToOrderList(2, { 0xa0, 0x7e }));
        EXPECT_TRUE(song.AppendToSequence(126, { 0x00, 0x80, 0x30 }));
        EXPECT_TRUE(song.PushAllDataToMemory(true));
    }

    // A working directory whose driver file is the given bytes.
    class ConverterDriverLoad : public testing::Test
    {
    protected:
        TestSupport::ProgramOutcome RunWithDriver(const Bytes& inDriver)
        {
            m_Work.WriteFile("drivers/qmrdriver11_00.prg", inDriver);
            TestSupport::ModBuilder().SetNote(0, 0, 0, 13, 1).WriteTo(m_Work.PathOf("song.mod"));
            return TestSupport::RunProgram(QMR_CONVERTER_PATH, { "song.mod", "song.qmr" }, m_Work.GetPath());
        }

        TestSupport::TempDirectory m_Work;
    };

    TEST_F(ConverterDriverLoad, AnUnusableDriverEndsTheRunBeforeTheSourceIsRead)
    {
        // A PRG file starts with its load address, so the first case has an address, 0x1000, and
        // no content behind it.
        const std::pair<const char*, Bytes> drivers[] = {
            { "two bytes", { 0x00, 0x10 } },
            { "not a driver", { 0x00, 0x10, 0x38, 0x13, 0xff } },
        };
        for (const auto& [description, driver] : drivers)
        {
            SCOPED_TRACE(description);
            const TestSupport::ProgramOutcome outcome = RunWithDriver(driver);
            EXPECT_EQ(outcome.m_ExitStatus, 1);
            EXPECT_EQ(outcome.m_Errors, "ERROR: Driver failed to load.\n");
            EXPECT_EQ(outcome.m_Output.find("MOD"), std::string::npos);
            // No song.qmr may be left. Both cases share m_Work, where the second driver overwrites
            // the first.
            EXPECT_EQ(m_Work.ListNames(), (std::vector<std::string> { "drivers", "song.mod" }));
        }
    }

    TEST_F(ConverterDriverLoad, TheSavedSongLoadsAgainAsADriver)
    {
        const TestSupport::ProgramOutcome outcome = RunWithDriver(TestSupport::ReadWholeFile(ShippedDriver));
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        EXPECT_NE(outcome.m_Output.find("\nSaved \"song.qmr\" file.\n"), std::string::npos);

        TestSupport::SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(TestSupport::ReadWholeFile(m_Work.PathOf("song.qmr"))));
        const TestSupport::SavedSong song(TestSupport::ReadWholeFile(m_Work.PathOf("song.qmr")));
        EXPECT_TRUE(song.HasLoadedAuxilaryData());
        EXPECT_EQ(song.OrderList(0).back(), (TestSupport::SavedSong::Entry { 0xff, 0x00 }));
    }
}
