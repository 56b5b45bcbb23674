/*
 * Checks what the driver helpers derive from a parsed driver and its emulated memory. Tests that
 * need music data write order lists into a loaded test driver, then read back the highest sequence
 * index and the end address through one locked helper. The two results are linked, since the end
 * address lies one slot past the highest used sequence. Other tests compare the generated
 * interrupt routine byte for byte, match the table source class to a layout byte, and show how an
 * unparsed driver is handled.
 */
#include <gtest/gtest.h>

#include "runtime/editor/datasources/datasource_table_column_major.h"
#include "runtime/editor/datasources/datasource_table_row_major.h"
#include "runtime/editor/driver/driver_utils.h"
#include "support/loaded_test_driver.h"

using TestSupport::Bytes;
using TestSupport::LoadedTestDriver;

namespace
{
    struct Music
    {
        unsigned char m_Highest;
        unsigned short m_End;
    };

    // Both queries run under a single lock, so they see the same memory contents, and the lock is
    // released before any expectation runs.
    Music ReadMusic(LoadedTestDriver& inDriver)
    {
        Emulation::CPUMemory& memory = *inDriver.GetMemory();
        memory.Lock();
        const Music music { Editor::DriverUtils::GetHighestSequenceIndexUsed(inDriver.GetDriverInfo(), memory),
            Editor::DriverUtils::GetEndOfMusicDataAddress(inDriver.GetDriverInfo(), memory) };
        memory.Unlock();
        return music;
    }
}

TEST(DriverUtils, HighestSequenceComesFromTheOrderLists)
{
    struct Case
    {
        const char* m_Name;
        Bytes m_Tracks[3];
        unsigned char m_Highest;
    };
    // Bytes of 0x80 and above do not count as sequence indices, and both 0xFF and 0xFE end a list.
    // In the third case 0x30, 0x7F and 0x03 stand behind end marks, so 0x12 from the first track
    // wins.
    const Case cases[] = {
        { "shipped empty lists", { { 0xA0, 0x00, 0xFF, 0x00 }, { 0xA0, 0x00, 0xFF, 0x00 }, { 0xA0, 0x00, 0xFF, 0x00 } }, 0 },
        { "transpositions only", { { 0xA0, 0xA5, 0xFE }, { 0xFF, 0x40 }, { 0x94, 0xFF } }, 0 },
        { "end mark stops the scan", { { 0x05, 0xA0, 0x12, 0xFF, 0x30 }, { 0xA0, 0xFF, 0x7F }, { 0xFE, 0x03, 0xFF } }, 0x12 },
        { "highest in the last track", { { 0x01, 0xFF }, { 0x02, 0xFF }, { 0xA0, 0x7F, 0xFF } }, 0x7F },
    };
    for (const Case& c : cases)
    {
        // A fresh driver for each case keeps order lists from an earlier case out of the result.
        LoadedTestDriver driver;
        ASSERT_TRUE(driver.GetDriverInfo().IsValid());
        for (unsigned int track = 0; track < 3; ++track)
        {
            Bytes slot = c.m_Tracks[track];
            // Padding to the full 256-byte slot replaces whatever the slot held. The zero filler
            // cannot raise the maximum, because 0 is the lowest index.
            slot.resize(0x100, 0);
            driver.GetMemory().Write(driver.OrderListAddress(track), slot);
        }
        const Music music = ReadMusic(driver);
        EXPECT_EQ(music.m_Highest, c.m_Highest) << c.m_Name;
        // Sequence slots start at 0x2800 and take 0x100 bytes here. With highest index 0x12 the
        // end is 0x2800 + 0x13 * 0x100 = 0x3B00.
        EXPECT_EQ(music.m_End, 0x2800 + (c.m_Highest + 1) * 0x100) << c.m_Name;
    }
}

TEST(DriverUtils, OrderListWithoutEndMarkIsReadToItsSlotEnd)
{
    LoadedTestDriver driver;
    Bytes slot(0x100, 0xA0);
    // The sole sequence index sits in the last of the 256 bytes, so a scan that stops one byte
    // early would return 0.
    slot[0xFF] = 0x09;
    driver.GetMemory().Write(driver.OrderListAddress(2), slot);
    // The next slot's bytes are not looked at.
    driver.GetMemory().Write(driver.OrderListAddress(2) + 0x100, { 0x50 });
    EXPECT_EQ(ReadMusic(driver).m_Highest, 0x09);
}

TEST(DriverUtils, EndOfMusicDataFollowsTheSlotSize)
{
    TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout(8);
    layout.m_MusicData.m_Sequence00Address = 0x3000;
    LoadedTestDriver driver(layout);
    driver.GetMemory().Write(driver.OrderListAddress(1), { 0xA0, 0x03, 0xFF, 0x00 });
    // Sequence 3 is the highest used, so four slots are counted from the moved start: 0x3000 + 4 *
    // 0x100 = 0x3400.
    EXPECT_EQ(ReadMusic(driver).m_End, 0x3400);
}

TEST(DriverUtils, InterruptRoutineCallsInitAndUpdate)
{
    TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
    layout.m_DriverCommon.m_InitAddress = 0x1005;
    layout.m_DriverCommon.m_UpdateAddress = 0x1006;
    Editor::DriverInfo info;
    info.Parse(*TestSupport::DriverImageBuilder(0x1000).AddDescriptor(layout.m_Descriptor).AddDriverCommon(layout.m_DriverCommon).End().BuildFile());
    ASSERT_TRUE(info.HasParsedHeaderBlock(Editor::DriverInfo::ID_DriverCommon));

    const Bytes start { 0xEA };
    // One byte at 0x3FFF puts the bottom address at 0x4000, exactly where the writer starts, so
    // the routine is appended and the file has to grow.
    auto song = Utility::C64File::CreateFromData(0x3FFF, start.data(), 1);
    Utility::C64FileWriter writer(*song, 0x4000, true);
    Editor::DriverUtils::InsertIRQ(info, writer);

    // The two addresses from the driver common block appear low byte first: 0x1005 as 0x05, 0x10
    // and 0x1006 as 0x06, 0x10.
    const Bytes expected {
        0xA9, 0x00, 0x20, 0x05, 0x10, 0x78, 0xA2, 0x00, 0x8E, 0x0E, 0xDC, 0xE8, 0x8E, 0x1A, 0xD0,
        0xA9, 0x20, 0x8D, 0x14, 0x03, 0xA9, 0x40, 0x8D, 0x15, 0x03, 0xA9, 0x32, 0x8D, 0x12, 0xD0, 0x58, 0x60,
        0xA9, 0x1B, 0x8D, 0x11, 0xD0, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEE, 0x20, 0xD0,
        0x20, 0x06, 0x10, 0xCE, 0x20, 0xD0, 0x6E, 0x19, 0xD0, 0x4C, 0x31, 0xEA,
    };
    ASSERT_EQ(expected.size(), Editor::DriverUtils::IRQRoutineSize);
    // The routine is 58 (0x3A) bytes long, so writing from 0x4000 ends at 0x403A.
    EXPECT_EQ(writer.GetWriteAddress(), 0x403A);
    EXPECT_EQ(song->GetBottomAddress(), 0x403A);
    // The first byte is skipped because it is the 0xEA placed at 0x3FFF before the routine.
    EXPECT_EQ(Bytes(song->GetData() + 1, song->GetData() + song->GetDataSize()), expected);
}

TEST(DriverUtils, TableSourceFollowsTheLayoutByte)
{
    LoadedTestDriver driver;
    driver.GetMemory().Write(0x3000, { 1, 2, 3, 4 });
    struct Case { unsigned char m_LayoutByte; bool m_ColumnMajor; };
    // Column major is chosen for the value 1 alone. The values 2 and 255 show that other bytes
    // fall back to row major.
    const Case cases[] = { { 0, false }, { 1, true }, { 2, false }, { 255, false } };
    for (const Case& c : cases)
    {
        Editor::DriverInfo::TableDefinition table;
        table.m_DataLayout = static_cast<Editor::DriverInfo::TableDefinition::DataLayout>(c.m_LayoutByte);
        table.m_Address = 0x3000;
        table.m_RowCount = 2;
        table.m_ColumnCount = 2;
        auto source = Editor::DriverUtils::CreateTableDataSource(table, driver.GetMemory().Get());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(dynamic_cast<Editor::DataSourceTableColumnMajor*>(source.get()) != nullptr, c.m_ColumnMajor) << int(c.m_LayoutByte);
        EXPECT_EQ(dynamic_cast<Editor::DataSourceTableRowMajor*>(source.get()) != nullptr, !c.m_ColumnMajor) << int(c.m_LayoutByte);
        // Index 1 means row 0, column 1 in both layouts. Row major finds it at offset 1 (value 2),
        // while column major skips a whole column of two rows to offset 2 (value 3).
        EXPECT_EQ((*source)[1], c.m_ColumnMajor ? 3 : 2);
    }
}

TEST(DriverUtilsDeathTest, EndOfMusicDataNeedsAValidDriver)
{
    TestSupport::TestMemory memory;
    Editor::DriverInfo info;
    memory->Lock();
    // The parentheses are escaped because the expected message is a regular expression. The death
    // statement runs in a child process, so this process still holds the lock for the next call.
    EXPECT_DEATH(Editor::DriverUtils::GetEndOfMusicDataAddress(info, *memory), "inDriverInfo.IsValid\\(\\)");
    // The same unparsed driver does not stop this query, which answers 0 instead.
    EXPECT_EQ(Editor::DriverUtils::GetHighestSequenceIndexUsed(info, *memory), 0);
    memory->Unlock();
}
