/*
 * Checks how sequence slots and their pointer tables are prepared in emulated memory, and how data
 * sources are then built on top of them. The tests mark or fill slots first, run both preparation
 * steps under one lock, and compare the memory afterwards. Slots up to the highest sequence named
 * in the order lists keep their contents, while higher ones become empty sequences. The data
 * sources are created after this preparation, with the lock released, and are appended to the
 * caller's vectors.
 */
#include <gtest/gtest.h>

#include "runtime/editor/datasources/datasource_orderlist.h"
#include "runtime/editor/datasources/datasource_sequence.h"
#include "runtime/editor/driver/driver_state.h"
#include "runtime/editor/screens/screen_edit_utils.h"
#include "support/loaded_test_driver.h"

using TestSupport::Bytes;
using TestSupport::LoadedTestDriver;

namespace
{
    constexpr unsigned char SequenceCount = 12;

    // Takes the lock on behalf of both calls, since neither takes it itself and both stop when it
    // is not held.
    void PrepareMemory(LoadedTestDriver& ioDriver)
    {
        Emulation::CPUMemory& memory = *ioDriver.GetMemory();
        memory.Lock();
        Editor::ScreenEditUtils::PrepareSequenceData(ioDriver.GetDriverInfo(), memory);
        Editor::ScreenEditUtils::PrepareSequencePointers(ioDriver.GetDriverInfo(), memory);
        memory.Unlock();
    }

    // Marks every sequence slot with a pattern the preparation would overwrite.
    void MarkSlots(LoadedTestDriver& ioDriver)
    {
        // The second byte tells the slots apart. The first byte is 0x81 because an emptied slot
        // reads 0x80, 0x00, 0x7F, so even the mark of slot 0 differs from it.
        for (unsigned int s = 0; s < SequenceCount; ++s)
            ioDriver.GetMemory().Write(ioDriver.SequenceAddress(s), { 0x81, static_cast<unsigned char>(s), 0x7F });
    }
}

TEST(ScreenEditUtils, SlotsAboveTheHighestUsedAreEmptied)
{
    struct Case
    {
        const char* m_Name;
        Bytes m_OrderList;
        unsigned int m_Highest;
    };
    // In the second case the highest index is neither first nor last in the list, so the maximum
    // has to be found. The third case leaves no slot to empty.
    const Case cases[] = {
        { "only sequence 0", { 0xA0, 0x00, 0xFF, 0x00 }, 0 },
        { "up to sequence 4", { 0xA0, 0x02, 0x04, 0x01, 0xFE }, 4 },
        { "the last sequence", { 0xA0, SequenceCount - 1, 0xFF, 0x00 }, SequenceCount - 1 },
    };
    for (const Case& c : cases)
    {
        LoadedTestDriver driver(TestSupport::MakeTestDriverLayout(SequenceCount));
        ASSERT_TRUE(driver.GetDriverInfo().IsValid());
        // Marking has to come before the preparation, or the marks would cover up its result.
        MarkSlots(driver);
        driver.GetMemory().Write(driver.OrderListAddress(1), c.m_OrderList);
        PrepareMemory(driver);

        for (unsigned int s = 0; s < SequenceCount; ++s)
        {
            // With highest index 4, slots 0 to 4 must still carry their marks and slots 5 to 11
            // must be empty.
            const Bytes expected = s <= c.m_Highest ? Bytes { 0x81, static_cast<unsigned char>(s), 0x7F } : Bytes { 0x80, 0x00, 0x7F };
            EXPECT_EQ(driver.GetMemory().Read(driver.SequenceAddress(s), 3), expected) << c.m_Name << ", slot " << s;
        }
    }
}

TEST(ScreenEditUtils, PointerTablesHoldTheSlotAddresses)
{
    TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout(SequenceCount);
    layout.m_MusicData.m_Sequence00Address = 0x3000;
    LoadedTestDriver driver(layout);
    PrepareMemory(driver);

    Bytes high;
    // Slots of 0x100 bytes from 0x3000 move the high byte by one each time, from 0x30 up to 0x3B
    // for slot 11, while the low byte stays 0.
    for (unsigned int s = 0; s < SequenceCount; ++s)
        high.push_back(static_cast<unsigned char>(0x30 + s));
    EXPECT_EQ(driver.GetMemory().Read(layout.m_MusicData.m_SequencePointersLowAddress, SequenceCount), Bytes(SequenceCount, 0x00));
    EXPECT_EQ(driver.GetMemory().Read(layout.m_MusicData.m_SequencePointersHighAddress, SequenceCount), high);

    // A slot size that is not a multiple of 256 gives low bytes that step along.
    layout.m_MusicData.m_SequenceSize = 0x180;
    // The changed layout needs a driver of its own, because the first one was loaded with the old
    // slot size.
    LoadedTestDriver odd(layout);
    PrepareMemory(odd);
    // The first three slots lie at 0x3000, 0x3180 and 0x3300, so the low byte returns to 0 at the
    // third and the high byte skips 0x32.
    EXPECT_EQ(odd.GetMemory().Read(layout.m_MusicData.m_SequencePointersLowAddress, 3), (Bytes { 0x00, 0x80, 0x00 }));
    EXPECT_EQ(odd.GetMemory().Read(layout.m_MusicData.m_SequencePointersHighAddress, 3), (Bytes { 0x30, 0x31, 0x33 }));
}

TEST(ScreenEditUtils, InvalidDriverLeavesMemoryUntouched)
{
    TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout(SequenceCount);
    layout.m_Tables.erase(layout.m_Tables.begin() + 1); // no commands table
    LoadedTestDriver driver(layout);
    // Without this check, a layout that still counted as valid would make the comparison below
    // test the wrong thing.
    ASSERT_FALSE(driver.GetDriverInfo().IsValid());
    MarkSlots(driver);
    // The snapshot covers the full 64 KB and is taken after marking, so a change anywhere,
    // including an emptied slot, shows up.
    const Bytes before = driver.GetMemory().Read(0, 0x10000);
    PrepareMemory(driver);
    EXPECT_EQ(driver.GetMemory().Read(0, 0x10000), before);
}

TEST(ScreenEditUtils, SourcesAreAppendedOnePerTrackAndSequence)
{
    LoadedTestDriver driver(TestSupport::MakeTestDriverLayout(SequenceCount));
    // Naming sequence 3 here makes it the highest used, so the data written to slot 3 survives the
    // preparation and slot 4 is emptied.
    driver.GetMemory().Write(driver.OrderListAddress(2), { 0xA4, 0x03, 0xFE });
    driver.GetMemory().Write(driver.SequenceAddress(3), { 0xA2, 0x30, 0x7F });
    PrepareMemory(driver);

    Emulation::CPUMemory& memory = *driver.GetMemory();
    Editor::DriverState state;
    // The vectors start with one and two null entries to show that existing elements are kept.
    // Track and sequence indices below are therefore shifted by 1 and 2.
    std::vector<std::shared_ptr<Editor::DataSourceOrderList>> orderLists { nullptr };
    std::vector<std::shared_ptr<Editor::DataSourceSequence>> sequences { nullptr, nullptr };
    Editor::ScreenEditUtils::PrepareOrderListsDataSources(driver.GetDriverInfo(), memory, orderLists);
    Editor::ScreenEditUtils::PrepareSequenceDataSources(driver.GetDriverInfo(), state, memory, sequences);
    EXPECT_FALSE(memory.IsLocked());

    ASSERT_EQ(orderLists.size(), 1u + 3u);
    ASSERT_EQ(sequences.size(), 2u + SequenceCount);
    EXPECT_EQ(orderLists[0], nullptr);
    for (unsigned int track = 0; track < 3; ++track)
    {
        EXPECT_EQ(orderLists[1 + track]->GetSourceAddress(), driver.OrderListAddress(track));
        EXPECT_EQ(orderLists[1 + track]->GetSize(), 0x100);
    }
    // Entry 3 is track 2 after the shift. The bytes 0xA4 and 0x03 are combined into a single order
    // list entry.
    EXPECT_EQ((*orderLists[3])[0].m_Transposition, 0xA4);
    EXPECT_EQ((*orderLists[3])[0].m_SequenceIndex, 0x03);
    for (unsigned int s = 0; s < SequenceCount; ++s)
        EXPECT_EQ(sequences[2 + s]->GetSourceAddress(), driver.SequenceAddress(s));
    EXPECT_EQ((*sequences[2 + 3])[0].m_Instrument, 0xA2);
    // An emptied slot still gives a usable source: 0x80, 0x00, 0x7F reads as a sequence of length
    // 1.
    EXPECT_EQ(sequences[2 + 4]->GetLength(), 1u);
}

TEST(ScreenEditUtilsDeathTest, MemoryPreparationNeedsTheLock)
{
    LoadedTestDriver driver;
    // The driver memory is deliberately left unlocked here, and the pattern ties the stop to the
    // lock check.
    EXPECT_DEATH(Editor::ScreenEditUtils::PrepareSequenceData(driver.GetDriverInfo(), *driver.GetMemory()), "inCPUMemory.IsLocked\\(\\)");
    EXPECT_DEATH(Editor::ScreenEditUtils::PrepareSequencePointers(driver.GetDriverInfo(), *driver.GetMemory()), "inCPUMemory.IsLocked\\(\\)");
}
