/*
 * Checks how QMR::Interface edits, searches, grows and reports a driver's tables. The used part of
 * a table ends at its last row with a non-zero byte, and that decides where an append writes and
 * how far a search goes. Edits change a table source held by the interface; a push or a save
 * writes it into the memory that the song file is cut from. The fixture loads a test driver, and
 * derived fixtures swap its layout to drop a table or to give one more than 256 rows.
 */
#include "support/song_interface_setup.h"

#include "runtime/editor/datasources/datasource_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using TestSupport::Bytes;
    using TestSupport::SongInterfaceSetup;
    using TestSupport::TestDriverLayout;
    using Rows = std::vector<Bytes>;

    // These are positions in QMR::TableKind and have to follow its order. In the test driver, Wave
    // and HR rows are two bytes wide, Pulse rows three and Arp rows one.
    constexpr int WaveKind = 2;
    constexpr int PulseKind = 3;
    constexpr int HRKind = 5;
    constexpr int ArpKind = 6;

    class InterfaceTables : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // MakeLayout is called from SetUp and not from a constructor, because a virtual call
            // in the base constructor would not reach the override of a derived fixture.
            ASSERT_TRUE(m_Setup.Load(MakeLayout()));
        }

        virtual TestDriverLayout MakeLayout() const
        {
            return TestSupport::MakeTestDriverLayout();
        }

        QMR::Interface& Song() { return m_Setup.Interface(); }

        void WriteRows(int inKind, const Rows& inRows)
        {
            // A failed assertion leaves this helper only; the calling test carries on.
            for (size_t row = 0; row < inRows.size(); ++row)
                ASSERT_TRUE(Song().EditTableRow(inKind, static_cast<int>(row), inRows[row]));
        }

        Bytes TableBytes(int inKind)
        {
            return Song().GetTable(inKind).m_Bytes;
        }

        SongInterfaceSetup m_Setup;
    };

    Bytes Concatenate(const Rows& inRows)
    {
        Bytes bytes;
        for (const Bytes& row : inRows)
            bytes.insert(bytes.end(), row.begin(), row.end());
        return bytes;
    }

    // The four Wave rows differ from one another and from Zero, so a returned index shows which
    // row was matched.
    const Bytes A = { 0x11, 0x01 };
    const Bytes B = { 0x21, 0x02 };
    const Bytes C = { 0x31, 0x03 };
    const Bytes X = { 0x41, 0x04 };
    const Bytes Zero = { 0x00, 0x00 };

    // m_TableBefore is written from row 0 on. m_TableAfter lists the used rows, so a trailing zero
    // row does not appear in it.
    struct AppendCase
    {
        const char* m_Description;
        Rows m_TableBefore;
        Bytes m_Row;
        int m_ExpectedResult;
        Rows m_TableAfter;
    };

    TEST_F(InterfaceTables, AppendReusesUsedRowsAndWritesAfterTheLastUsedOne)
    {
        // The first equal row wins, so B in { X, B, B } gives 1. A zero row between used rows is
        // not free space: in { A, Zero, B } the new row C goes to 3. Appending Zero to { A, B }
        // returns 2, although the used part stays two rows long.
        const AppendCase cases[] = {
            { "empty table", {}, A, 0, { A } },
            { "row present", { A }, A, 0, { A } },
            { "zero row inside the used rows", { A, Zero, B }, Zero, 1, { A, Zero, B } },
            { "new row after a zero row", { A, Zero, B }, C, 3, { A, Zero, B, C } },
            { "zero row after the used rows", { A, B }, Zero, 2, { A, B } },
            { "second of two equal rows", { X, B, B }, B, 1, { X, B, B } },
        };
        for (const AppendCase& test_case : cases)
        {
            SCOPED_TRACE(test_case.m_Description);
            SongInterfaceSetup setup;
            ASSERT_TRUE(setup.Load(TestSupport::MakeTestDriverLayout()));
            QMR::Interface& song = setup.Interface();
            for (size_t row = 0; row < test_case.m_TableBefore.size(); ++row)
                song.EditTableRow(WaveKind, static_cast<int>(row), test_case.m_TableBefore[row]);

            EXPECT_EQ(song.AppendToTable(WaveKind, test_case.m_Row), test_case.m_ExpectedResult);
            EXPECT_EQ(song.GetTable(WaveKind).m_Bytes, Concatenate(test_case.m_TableAfter));
        }
    }

    TEST_F(InterfaceTables, AZeroRowAppendedAtTheEndIsOverwrittenByTheNextAppend)
    {
        WriteRows(WaveKind, { A, B });
        EXPECT_EQ(Song().AppendToTable(WaveKind, Zero), 2);
        EXPECT_EQ(Song().GetCount(WaveKind), 2);
        // Row 2 was returned for the zero row, but a zero row does not extend the used part, so
        // the index is not reserved and C takes it.
        EXPECT_EQ(Song().AppendToTable(WaveKind, C), 2);
        EXPECT_EQ(TableBytes(WaveKind), Concatenate({ A, B, C }));
    }

    TEST_F(InterfaceTables, GetTableGivesTheUsedRowsRowByRow)
    {
        // Row 2 counts as used for its last byte alone, and the zero row in front of it counts
        // too, which gives three rows of three bytes.
        WriteRows(PulseKind, { { 1, 2, 3 }, { 0, 0, 0 }, { 0, 0, 6 } });
        const QMR::Interface::Table table = Song().GetTable(PulseKind);
        EXPECT_EQ(table.m_Name, "Pulse");
        EXPECT_EQ(table.m_ColumnCount, 3);
        EXPECT_EQ(table.m_UsedRowCount, 3);
        EXPECT_EQ(table.m_Bytes, (Bytes { 1, 2, 3, 0, 0, 0, 0, 0, 6 }));
        EXPECT_EQ(Song().GetCount(PulseKind), 3);
    }

    TEST_F(InterfaceTables, LastUnusedRowFollowsTheLastNonZeroByte)
    {
        // The test driver ships HR row 0 as 0F 00.
        EXPECT_EQ(Song().GetLastUnusedRow(Song().GetTableData(HRKind).m_Table), 1);
        // Row 15 is the last of HR's 16 rows, so the result 16 equals the row count and names no
        // existing row.
        Song().EditTableRow(HRKind, 15, { 0x00, 0x01 });
        EXPECT_EQ(Song().GetLastUnusedRow(Song().GetTableData(HRKind).m_Table), 16);
        // Clearing this row moves the end back over the zero rows in between. Once row 0 is
        // cleared too, no used row is left and the result is 0.
        Song().EditTableRow(HRKind, 15, { 0x00, 0x00 });
        Song().EditTableRow(HRKind, 0, { 0x00, 0x00 });
        EXPECT_EQ(Song().GetLastUnusedRow(Song().GetTableData(HRKind).m_Table), 0);
    }

    struct ClusterCase
    {
        const char* m_Description;
        Rows m_Cluster;
        int m_ExpectedResult;
        Rows m_TableAfter;
    };

    TEST_F(InterfaceTables, ClusterAppendReusesAMatchWithinTheUsedRows)
    {
        // The whole cluster has to match inside the used rows. { B, C } finds B at row 2, but C
        // would fall on the unused row 3, so both are written from row 3 and B appears twice. An
        // empty cluster writes nothing and returns the used row count.
        const ClusterCase cases[] = {
            { "match at row 1", { A, B }, 1, { X, A, B } },
            { "match inside an earlier cluster", { B }, 2, { X, A, B } },
            { "match whole table", { X, A, B }, 0, { X, A, B } },
            { "would run past the used rows", { B, C }, 3, { X, A, B, B, C } },
            { "empty cluster", {}, 3, { X, A, B } },
        };
        for (const ClusterCase& test_case : cases)
        {
            SCOPED_TRACE(test_case.m_Description);
            SongInterfaceSetup setup;
            ASSERT_TRUE(setup.Load(TestSupport::MakeTestDriverLayout()));
            QMR::Interface& song = setup.Interface();
            const Rows before = { X, A, B };
            for (size_t row = 0; row < before.size(); ++row)
                song.EditTableRow(WaveKind, static_cast<int>(row), before[row]);

            EXPECT_EQ(song.AppendToTable(WaveKind, test_case.m_Cluster), test_case.m_ExpectedResult);
            EXPECT_EQ(song.GetTable(WaveKind).m_Bytes, Concatenate(test_case.m_TableAfter));
        }
    }

    TEST_F(InterfaceTables, ClusterWithAnUnsupportedCommandKeepsTheRowsWrittenBeforeIt)
    {
        testing::internal::CaptureStderr();
        // The first byte of a command row is its type, and the test driver has no type 0x04. Rows
        // go in one at a time, so the first two are already written when the third is refused, and
        // the result -1 does not take them back.
        EXPECT_EQ(Song().AppendToTable(1, Rows { { 0x00, 0x01, 0x02 }, { 0x01, 0x03, 0x04 }, { 0x04, 0x05, 0x06 } }), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: This driver does not have a \"Fret\" command.\n");
        EXPECT_EQ(TableBytes(1), (Bytes { 0x00, 0x01, 0x02, 0x01, 0x03, 0x04 }));
    }

    TEST_F(InterfaceTables, CommandRowOfAMissingTypeIsRefusedAndWarnedOnce)
    {
        Song().EditTableRow(1, 0, { 0x01, 0x10, 0x20 });
        testing::internal::CaptureStderr();
        // This refusal prints the warning. The append below fails without printing, so the
        // captured text contains the message once.
        EXPECT_FALSE(Song().EditTableRow(1, 1, { 0x04, 0x00, 0x00 }));
        EXPECT_EQ(Song().AppendToTable(1, Bytes { 0x04, 0x01, 0x00 }), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: This driver does not have a \"Fret\" command.\n");
        EXPECT_EQ(TableBytes(1), (Bytes { 0x01, 0x10, 0x20 }));
        // The refused rows left row 1 free, and a type that the driver does have is accepted
        // there.
        EXPECT_TRUE(Song().EditTableRow(1, 1, { 0x0f, 0x00, 0x01 }));
        EXPECT_EQ(Song().GetCount(1), 2);
    }

    TEST_F(InterfaceTables, FullTableEndsTheRunUnlessTheRowIsFound)
    {
        // HR holds 16 rows; row 0 ships as 0F 00.
        for (unsigned char row = 1; row < 16; ++row)
            ASSERT_EQ(Song().AppendToTable(HRKind, Bytes { row, 0x01 }), row);
        // Rows that are present are still found in a full table, because the search comes before
        // the check for room.
        EXPECT_EQ(Song().AppendToTable(HRKind, Bytes { 0x05, 0x01 }), 5);
        EXPECT_EQ(Song().AppendToTable(HRKind, Rows { { 0x0f, 0x00 }, { 0x01, 0x01 } }), 0);
        // EXPECT_EXIT runs its statement in a child process and checks the exit status and error
        // output there, so the test program itself goes on.
        EXPECT_EXIT(Song().AppendToTable(HRKind, Bytes { 0x20, 0x00 }), testing::ExitedWithCode(1),
                    testing::HasSubstr("\nSong is too complex; exceeded the 16 rows available in the \"HR\" table.\n"));
    }

    TEST_F(InterfaceTables, ClusterThatDoesNotFitEndsTheRun)
    {
        // Row 0 from the driver and the 14 rows appended here leave row 15 free, one row too few
        // for a cluster of two.
        for (unsigned char row = 1; row < 15; ++row)
            ASSERT_EQ(Song().AppendToTable(HRKind, Bytes { row, 0x01 }), row);
        EXPECT_EXIT(Song().AppendToTable(HRKind, Rows { { 0x20, 0x00 }, { 0x21, 0x00 } }), testing::ExitedWithCode(1),
                    testing::HasSubstr("exceeded the 16 rows available in the \"HR\" table."));
        // The exit above happened in a child process, so this song still has its free row, and a
        // cluster of one fits.
        EXPECT_EQ(Song().AppendToTable(HRKind, Rows { { 0x20, 0x00 } }), 15);
    }

    TEST_F(InterfaceTables, RowTextsGoToTheAuxiliaryDataOfTablesWithDescriptions)
    {
        EXPECT_TRUE(Song().EditTableRowText(0, 3, "bass drum"));
        EXPECT_TRUE(Song().EditTableRowText(0, 1, "lead"));
        // A second text for the same row replaces the first.
        EXPECT_TRUE(Song().EditTableRowText(0, 1, "lead 2"));
        ASSERT_TRUE(Song().PushAllDataToMemory(false));

        const TestSupport::SavedSong song(m_Setup.Save());
        ASSERT_TRUE(song.HasLoadedAuxilaryData());
        const int instruments_id = Song().GetTableData(0).m_ID;
        EXPECT_EQ(song.RowText(instruments_id, 1), "lead 2");
        EXPECT_EQ(song.RowText(instruments_id, 3), "bass drum");
        EXPECT_EQ(song.RowText(instruments_id, 2), "");
        // Row 1 has a text in the instruments table but none in this one: texts are kept by table
        // ID as well as by row.
        EXPECT_EQ(song.RowText(Song().GetTableData(1).m_ID, 1), "");
    }

    TEST_F(InterfaceTables, RowTextOfATableWithoutDescriptionsIsRefused)
    {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Song().EditTableRowText(WaveKind, 0, "text"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: The \"Wave\" table in this driver does not have descriptions.\n");
    }

    TEST_F(InterfaceTables, PushTableToSourceWritesAnEditedSourceBack)
    {
        // The record holds the song's own source of the table for the whole run, so reads see an
        // edit through it at once; PushTableToSource writes it into memory, from which the song
        // file is cut. The test driver's tables lie column by column: row 1, column 1 of Pulse is
        // one column of rows past row 1.
        QMR::Interface::TableData data = Song().GetTableData(PulseKind);
        EXPECT_EQ(Song().GetTableData(PulseKind).m_Table, data.m_Table);
        (*data.m_Table)[4] = 0x99;
        // The source is laid out row by row, so index 4 is 1 * 3 + 1, row 1 and column 1. The edit
        // makes row 1 the last used row, which gives six bytes.
        EXPECT_EQ(TableBytes(PulseKind), (Bytes { 0, 0, 0, 0, 0x99, 0 }));

        Song().PushTableToSource(data);
        const TestSupport::SavedSong song(m_Setup.Save());
        // One column of rows leads to column 1, and 1 more to row 1 within it.
        EXPECT_EQ(song.BytesAt(static_cast<unsigned short>(data.m_Address + data.m_RowCount + 1), 1), Bytes { 0x99 });
    }

    TEST_F(InterfaceTables, EditsReachTheSongFileBeforeAndAfterTheMusicDataIsPushed)
    {
        // Edits stay in the song's table sources; pushing the music data writes them into
        // memory, and saving writes those made since.
        const unsigned short wave = Song().GetTableData(WaveKind).m_Address;
        const int wave_rows = Song().GetTableData(WaveKind).m_RowCount;
        ASSERT_TRUE(Song().EditTableRow(WaveKind, 0, A));
        ASSERT_TRUE(Song().PushAllDataToMemory(false));
        // This row is edited after the push, so it reaches the file through the save alone.
        ASSERT_TRUE(Song().EditTableRow(WaveKind, 1, B));

        const TestSupport::SavedSong song(m_Setup.Save());
        // The first bytes of both rows lie side by side in memory, and their second bytes follow
        // one full column later.
        EXPECT_EQ(song.BytesAt(wave, 2), (Bytes { A[0], B[0] }));
        EXPECT_EQ(song.BytesAt(static_cast<unsigned short>(wave + wave_rows), 2), (Bytes { A[1], B[1] }));
    }

    using InterfaceTablesDeathTest = InterfaceTables;

    TEST_F(InterfaceTablesDeathTest, RowsOfTheWrongWidthBreakAPrecondition)
    {
        EXPECT_DEATH(Song().EditTableRow(WaveKind, 0, { 0x01 }), "inBytes.size\\(\\) == column_count");
        EXPECT_DEATH(Song().AppendToTable(WaveKind, Bytes { 0x01, 0x02, 0x03 }), "row.size\\(\\) == ");
        // The width is right here; the row lies past the end of the table, which the check on the
        // data index catches.
        EXPECT_DEATH(Song().EditTableRow(WaveKind, 256, A), "inIndex < m_DataSize");
    }

    class InterfaceTablesWithoutHR : public InterfaceTables
    {
    protected:
        TestDriverLayout MakeLayout() const override
        {
            TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
            // remove_if moves the tables to keep to the front and returns their new end; erase
            // then drops the rest.
            layout.m_Tables.erase(std::remove_if(layout.m_Tables.begin(), layout.m_Tables.end(), [](const auto& inTable) { return inTable.m_Name == "HR"; }), layout.m_Tables.end());
            return layout;
        }
    };

    TEST_F(InterfaceTablesWithoutHR, EveryOperationOnTheMissingTableEndsTheRun)
    {
        const char* const message = "\nERROR: The specified table is not defined in this driver.\n";
        EXPECT_EXIT(Song().GetCount(HRKind), testing::ExitedWithCode(1), testing::HasSubstr(message));
        EXPECT_EXIT(Song().GetTable(HRKind), testing::ExitedWithCode(1), testing::HasSubstr(message));
        EXPECT_EXIT(Song().GetWrapFormat(HRKind), testing::ExitedWithCode(1), testing::HasSubstr(message));
        EXPECT_EXIT(Song().EditTableRow(HRKind, 0, Zero), testing::ExitedWithCode(1), testing::HasSubstr(message));
        EXPECT_EXIT(Song().EditTableRowText(HRKind, 0, "x"), testing::ExitedWithCode(1), testing::HasSubstr(message));
        EXPECT_EXIT(Song().AppendToTable(HRKind, Zero), testing::ExitedWithCode(1), testing::HasSubstr(message));
        // Converting wraps has to look up the missing table and so ends the run. The same push
        // without the conversion succeeds.
        EXPECT_EXIT(Song().PushAllDataToMemory(true), testing::ExitedWithCode(1), testing::HasSubstr(message));
        EXPECT_TRUE(Song().PushAllDataToMemory(false));
    }

    class InterfaceTablesOver256Rows : public InterfaceTables
    {
    protected:
        TestDriverLayout MakeLayout() const override
        {
            TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
            for (auto& table : layout.m_Tables)
            {
                if (table.m_Name == "Arp")
                {
                    // 300 rows of one byte take 0x12c bytes, so Arp moves behind the three order
                    // lists and ends at 0x292c. Sequence 0 would otherwise start at 0x2800 as
                    // well, which is why it moves to 0x2A00.
                    table.m_Address = 0x2800;
                    table.m_RowCount = 300;
                }
            }
            layout.m_MusicData.m_Sequence00Address = 0x2A00;
            return layout;
        }
    };

    TEST_F(InterfaceTablesOver256Rows, NewRowsComeBackAsTheirLowEightBitsFoundRowsInFull)
    {
        // Using row 259 makes 260 rows used, so the next append writes row 260 and returns 260 -
        // 256 = 4.
        ASSERT_TRUE(Song().EditTableRow(ArpKind, 259, { 0x01 }));
        EXPECT_EQ(Song().AppendToTable(ArpKind, Bytes { 0x42 }), 4);
        // The row is now found instead of written, and a search returns the full index.
        EXPECT_EQ(Song().AppendToTable(ArpKind, Bytes { 0x42 }), 260);
        // This cluster goes to rows 261 and 262, and 261 - 256 is 5. The search after it matches
        // 0x42 at row 260 and 0x43 at row 261, although two separate appends wrote them.
        EXPECT_EQ(Song().AppendToTable(ArpKind, Rows { { 0x43 }, { 0x44 } }), 5);
        EXPECT_EQ(Song().AppendToTable(ArpKind, Rows { { 0x42 }, { 0x43 } }), 260);
        EXPECT_EQ(Song().GetCount(ArpKind), 263);
    }
}
