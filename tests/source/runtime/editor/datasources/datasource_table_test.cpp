/*
 * Checks how the editor's table sources copy cells between a backing store and an indexed buffer.
 * The memory cases build a column-major or row-major table through one factory, index it row by
 * row and compare the bytes on both sides of a push or pull. A push needs the memory locked by the
 * caller, while the ordinary pull is made unlocked. The text source follows the same
 * edit-then-push pattern, with a text collection keyed by table and row as its store.
 */
#include <gtest/gtest.h>

#include "runtime/editor/auxilarydata/auxilary_data_table_text.h"
#include "runtime/editor/datasources/datasource_table_column_major.h"
#include "runtime/editor/datasources/datasource_table_row_major.h"
#include "runtime/editor/datasources/datasource_table_text.h"
#include "support/test_memory.h"

#include <memory>

using TestSupport::Bytes;

namespace
{
    constexpr unsigned short TableAddress = 0x2000;

    Bytes Contents(Editor::DataSourceTable& inTable)
    {
        Bytes bytes;
        for (int i = 0; i < inTable.GetSize(); ++i)
            bytes.push_back(inTable[i]);
        return bytes;
    }

    // Returns either layout as the base class, so the same checks can run on both.
    std::unique_ptr<Editor::DataSourceTable> MakeTable(bool inColumnMajor, Emulation::CPUMemory* inMemory, int inRows, int inColumns)
    {
        if (inColumnMajor)
            return std::make_unique<Editor::DataSourceTableColumnMajor>(inMemory, TableAddress, inRows, inColumns);
        return std::make_unique<Editor::DataSourceTableRowMajor>(inMemory, TableAddress, inRows, inColumns);
    }
}

TEST(DataSourceTable, LayoutsReadRowsFromMemory)
{
    struct Case
    {
        bool m_ColumnMajor;
        int m_Rows;
        int m_Columns;
        Bytes m_Rowwise;
    };
    // Expected bytes are in row order. Stored by columns, cell (row, column) of a 2x3 table sits
    // at offset column * 2 + row, so row 0 takes offsets 0, 2 and 4: 0x10, 0x12, 0x21. With a
    // single row or column both layouts coincide.
    const Case cases[] = {
        { true, 2, 3, { 0x10, 0x12, 0x21, 0x11, 0x20, 0x22 } },
        { false, 2, 3, { 0x10, 0x11, 0x12, 0x20, 0x21, 0x22 } },
        { true, 6, 1, { 0x10, 0x11, 0x12, 0x20, 0x21, 0x22 } },
        { true, 1, 6, { 0x10, 0x11, 0x12, 0x20, 0x21, 0x22 } },
        { false, 6, 1, { 0x10, 0x11, 0x12, 0x20, 0x21, 0x22 } },
        { true, 0, 3, {} },
        { false, 2, 0, {} },
    };
    for (const Case& c : cases)
    {
        TestSupport::TestMemory memory;
        memory.Write(TableAddress, { 0x10, 0x11, 0x12, 0x20, 0x21, 0x22 });
        auto table = MakeTable(c.m_ColumnMajor, memory.Get(), c.m_Rows, c.m_Columns);
        EXPECT_EQ(table->GetRowCount(), c.m_Rows);
        EXPECT_EQ(table->GetColumnCount(), c.m_Columns);
        EXPECT_EQ(table->GetSize(), c.m_Rows * c.m_Columns);
        EXPECT_EQ(Contents(*table), c.m_Rowwise) << c.m_ColumnMajor << " " << c.m_Rows << "x" << c.m_Columns;
        // The cells were readable without an explicit pull, and loading them must not leave the
        // memory locked.
        EXPECT_FALSE(memory->IsLocked());
    }
}

TEST(DataSourceTable, PushWritesTheLayoutBackAndPullRefreshes)
{
    for (bool columnMajor : { false, true })
    {
        TestSupport::TestMemory memory;
        // Guard byte directly behind the six cells; a push that wrote past the table would
        // overwrite it.
        memory.Write(TableAddress + 6, { 0xEE });
        auto table = MakeTable(columnMajor, memory.Get(), 2, 3);
        const Bytes rowwise { 1, 2, 3, 4, 5, 6 };
        for (int i = 0; i < 6; ++i)
            (*table)[i] = rowwise[i];

        memory->Lock();
        EXPECT_TRUE(table->PushDataToSource());
        memory->Unlock();
        // A column is two rows tall, so cell (1, 0) with value 4 lands at offset 1 in column
        // order.
        const Bytes expected = columnMajor ? Bytes { 1, 4, 2, 5, 3, 6, 0xEE } : Bytes { 1, 2, 3, 4, 5, 6, 0xEE };
        EXPECT_EQ(memory.Read(TableAddress, 7), expected);

        // Offset 0 holds cell 0 in both layouts, so one expected value serves both.
        memory.Write(TableAddress, { 9 });
        table->PullDataFromSource();
        EXPECT_EQ((*table)[0], 9);
    }
}

TEST(DataSourceTable, EmptyTablePushesNothing)
{
    TestSupport::TestMemory memory;
    auto table = MakeTable(true, memory.Get(), 0, 4);
    memory->Lock();
    EXPECT_TRUE(table->PushDataToSource());
    memory->Unlock();
    EXPECT_EQ(memory.Read(TableAddress, 4), Bytes(4, 0));
}

TEST(DataSourceTableDeathTest, LockAndIndexConditions)
{
    for (bool columnMajor : { false, true })
    {
        TestSupport::TestMemory memory;
        auto table = MakeTable(columnMajor, memory.Get(), 2, 3);
        EXPECT_DEATH(table->PushDataToSource(), "m_CPUMemory->IsLocked\\(\\)");
        // 2x3 cells give indices 0 to 5, so 6 is the first one refused. The death statement runs
        // in a child process, which leaves this table usable.
        EXPECT_DEATH((*table)[6], "inIndex < m_DataSize");
        EXPECT_DEATH((*table)[-1], "inIndex >= 0");
        (*table)[5] = 1;

        // A pull made under the caller's lock leaves the image marked unlocked.
        memory->Lock();
        table->PullDataFromSource();
        EXPECT_DEATH(memory->GetByte(0), "m_IsLocked");
    }
}

TEST(DataSourceTableText, HoldsOneTextPerRowAndWritesThemBack)
{
    Editor::AuxilaryDataTableText texts;
    texts.SetText(7, 1, "kick");
    // Must neither appear in the source for table 7 nor be changed by its push.
    texts.SetText(8, 0, "other table");

    Editor::DataSourceTableText source(7, 5, texts);
    ASSERT_EQ(source.GetSize(), 5);
    EXPECT_EQ(source[0], "");
    EXPECT_EQ(source[1], "kick");
    EXPECT_EQ(source[4], "");

    source[0] = "snare";
    source[3] = "hat";
    // Edits stay in the source's own list until the push.
    EXPECT_EQ(texts.GetText(7, 0), "");
    EXPECT_TRUE(source.PushDataToSource());
    EXPECT_EQ(texts.GetText(7, 0), "snare");
    EXPECT_EQ(texts.GetText(7, 1), "kick");
    EXPECT_EQ(texts.GetText(7, 3), "hat");
    EXPECT_EQ(texts.GetText(8, 0), "other table");
}

TEST(DataSourceTableTextDeathTest, IndexMustBeInsideTheList)
{
    Editor::AuxilaryDataTableText texts;
    Editor::DataSourceTableText source(1, 2, texts);
    EXPECT_DEATH(source[2], "inIndex < static_cast<int>\\(m_List.size\\(\\)\\)");
}
