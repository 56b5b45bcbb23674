#include <gtest/gtest.h>

#include "runtime/editor/datasources/datasource_orderlist.h"
#include "support/loaded_test_driver.h"

#include <random>

using Editor::DataSourceOrderList;
using TestSupport::Bytes;

namespace Editor
{
    // Found by argument lookup, so comparisons and messages of entries work in assertions.
    bool operator==(const DataSourceOrderList::Entry& inA, const DataSourceOrderList::Entry& inB)
    {
        return inA.m_Transposition == inB.m_Transposition && inA.m_SequenceIndex == inB.m_SequenceIndex;
    }

    std::ostream& operator<<(std::ostream& ioStream, const DataSourceOrderList::Entry& inEntry)
    {
        return ioStream << std::hex << "{" << int(inEntry.m_Transposition) << "," << int(inEntry.m_SequenceIndex) << "}";
    }
}

namespace
{
    using Entry = DataSourceOrderList::Entry;
    using Entries = std::vector<Entry>;

    class DataSourceOrderListTest : public testing::Test
    {
    protected:
        std::shared_ptr<DataSourceOrderList> MakeSource(const Bytes& inSlot, int inSlotSize = 0x100)
        {
            Bytes slot = inSlot;
            slot.resize(inSlotSize, 0);
            m_Memory.Write(SlotAddress, slot);
            return std::make_shared<DataSourceOrderList>(m_Memory.Get(), SlotAddress, inSlotSize);
        }

        static Entries EntriesOf(DataSourceOrderList& inSource)
        {
            Entries entries;
            for (unsigned int i = 0; i < inSource.GetLength(); ++i)
                entries.push_back(inSource[static_cast<int>(i)]);
            return entries;
        }

        // Writes the entries and makes the last of them the list's end.
        static void SetEntries(DataSourceOrderList& ioSource, const Entries& inEntries)
        {
            for (size_t i = 0; i < inEntries.size(); ++i)
                ioSource[static_cast<int>(i)] = inEntries[i];
            while (ioSource.GetLength() < inEntries.size())
                ioSource.IncreaseSize();
        }

        static Bytes Packed(const DataSourceOrderList::PackResult& inResult)
        {
            if (inResult.m_DataLength <= 0)
                return {};
            return Bytes(inResult.m_Data.begin(), inResult.m_Data.begin() + inResult.m_DataLength);
        }

        static constexpr unsigned short SlotAddress = 0x2500;
        TestSupport::TestMemory m_Memory;
    };

    using DataSourceOrderListDeathTest = DataSourceOrderListTest;

    Entries SameTransposition(size_t inCount, const Entry& inEnd)
    {
        Entries entries;
        for (size_t i = 0; i < inCount; ++i)
            entries.push_back({ 0xA0, static_cast<unsigned char>(i % 0x80) });
        entries.push_back(inEnd);
        return entries;
    }
}

TEST_F(DataSourceOrderListTest, PackingExamplesRoundTrip)
{
    struct Case
    {
        const char* m_Name;
        Entries m_Entries;
        Bytes m_Packed;
    };
    const Case cases[] = {
        { "transposition written where it changes", { { 0x94, 0x05 }, { 0xAA, 0x07 }, { 0xAA, 0x12 }, { 0xFF, 0x00 } }, { 0x94, 0x05, 0xAA, 0x07, 0x12, 0xFF, 0x00 } },
        { "loop target gets its transposition", { { 0xA0, 0x01 }, { 0xA0, 0x02 }, { 0xA0, 0x03 }, { 0xFF, 0x02 } }, { 0xA0, 0x01, 0x02, 0xA0, 0x03, 0xFF, 0x03 } },
        { "empty list as shipped", { { 0xA0, 0x00 }, { 0xFF, 0x00 } }, { 0xA0, 0x00, 0xFF, 0x00 } },
        { "plain end", { { 0xA0, 0x00 }, { 0xFE, 0x00 } }, { 0xA0, 0x00, 0xFE } },
        { "end entry alone, looping", { { 0xFF, 0x00 } }, { 0xFF, 0x00 } },
        { "end entry alone", { { 0xFE, 0x00 } }, { 0xFE } },
    };
    for (const Case& c : cases)
    {
        auto source = MakeSource({ 0xFE });
        SetEntries(*source, c.m_Entries);
        const DataSourceOrderList::PackResult result = source->Pack();
        EXPECT_EQ(Packed(result), c.m_Packed) << c.m_Name;
        EXPECT_EQ(result.m_DataLength, static_cast<int>(c.m_Packed.size())) << c.m_Name;

        auto unpacked = MakeSource(c.m_Packed);
        EXPECT_EQ(EntriesOf(*unpacked), c.m_Entries) << c.m_Name;
    }
}

TEST_F(DataSourceOrderListTest, LoopTargetsOutsideTheListPackToZero)
{
    auto source = MakeSource({ 0xFE });
    SetEntries(*source, { { 0xFF, 0x05 } });
    EXPECT_EQ(Packed(source->Pack()), (Bytes { 0xFF, 0x00 }));

    for (unsigned char target : { 0x02, 0x03, 0x40 })
    {
        SetEntries(*source, { { 0xA2, 0x01 }, { 0xA2, 0x02 }, { 0xFF, target } });
        EXPECT_EQ(Packed(source->Pack()), (Bytes { 0xA2, 0x01, 0x02, 0xFF, 0x00 })) << int(target);
    }
}

TEST_F(DataSourceOrderListTest, PackedSizeLimit)
{
    struct Case
    {
        const char* m_Name;
        Entries m_Entries;
        int m_Length;
    };
    Entries oneChangeMore = SameTransposition(252, { 0xFF, 0x00 });
    oneChangeMore[100].m_Transposition = 0xA1;
    const Case cases[] = {
        { "252 entries and a loop", SameTransposition(252, { 0xFF, 0x00 }), 255 },
        { "253 entries and a loop", SameTransposition(253, { 0xFF, 0x00 }), 0 },
        { "one transposition change more", oneChangeMore, 0 },
        { "253 entries and a plain end", SameTransposition(253, { 0xFE, 0x00 }), 255 },
        { "254 entries and a plain end", SameTransposition(254, { 0xFE, 0x00 }), 0 },
    };
    for (const Case& c : cases)
    {
        auto source = MakeSource({ 0xFE });
        SetEntries(*source, c.m_Entries);
        const DataSourceOrderList::PackResult result = source->Pack();
        EXPECT_EQ(result.m_DataLength, c.m_Length) << c.m_Name;
    }
}

TEST_F(DataSourceOrderListTest, PackFindsTheEndAmongAllEntries)
{
    auto source = MakeSource({ 0xA0, 0x03, 0xFF, 0x00 });
    ASSERT_EQ(source->GetLength(), 2u);
    // Growing the list without moving the end entry still packs up to the old end.
    source->IncreaseSize();
    (*source)[2] = { 0xA0, 0x09 };
    EXPECT_EQ(Packed(source->Pack()), (Bytes { 0xA0, 0x03, 0xFF, 0x00 }));

    // Without any end entry among the 256 the pack fails.
    for (int i = 0; i < DataSourceOrderList::MaxEntryCount; ++i)
        (*source)[i] = { 0xA0, 0x01 };
    const DataSourceOrderList::PackResult result = source->Pack();
    EXPECT_EQ(result.m_DataLength, 0);
}

TEST_F(DataSourceOrderListTest, UnusualSlots)
{
    struct Case
    {
        const char* m_Name;
        Bytes m_Slot;
        int m_SlotSize;
        Entries m_Entries;
    };
    Bytes tooManyEntries(0x100, 0x01);
    tooManyEntries[0xFF] = 0xFE;
    Bytes loopAtTheLastByte(0x10, 0xA0);
    loopAtTheLastByte[0] = 0x04;
    loopAtTheLastByte[0x0F] = 0xFF;
    const Case cases[] = {
        { "no end byte in 256 bytes", Bytes(0x100, 0x05), 0x100, {} },
        { "no end byte in a short slot", { 0x05, 0x06, 0x07, 0xFE }, 3, {} },
        { "255 sequence bytes", tooManyEntries, 0x100, {} },
        { "end byte past the first 256 bytes", Bytes(0x100, 0xA0), 0x200, {} },
        // Without a byte after the loop end the target is position 0; a list without a leading
        // transposition plays its first sequence with transposition 0x00.
        { "loop end on the slot's last byte", loopAtTheLastByte, 0x10, { { 0x00, 0x04 }, { 0xFF, 0x00 } } },
        { "loop position matching no byte", { 0xA0, 0x01, 0xA5, 0x02, 0xFF, 0x09 }, 0x100, { { 0xA0, 0x01 }, { 0xA5, 0x02 }, { 0xFF, 0x00 } } },
        { "loop position on a sequence byte", { 0xA0, 0x01, 0x02, 0xFF, 0x02 }, 0x100, { { 0xA0, 0x01 }, { 0xA0, 0x02 }, { 0xFF, 0x01 } } },
    };
    for (const Case& c : cases)
    {
        auto source = MakeSource(c.m_Slot, c.m_SlotSize);
        EXPECT_EQ(EntriesOf(*source), c.m_Entries) << c.m_Name;
        if (c.m_Entries.empty())
        {
            EXPECT_EQ((*source)[0], (Entry { 0xA0, 0x00 })) << c.m_Name;
        }
    }
}

TEST_F(DataSourceOrderListTest, PushWritesTheBufferAfterSend)
{
    auto source = MakeSource({ 0xA0, 0x00, 0xFF, 0x00 });
    SetEntries(*source, { { 0xA3, 0x01 }, { 0xA3, 0x02 }, { 0xFE, 0x00 } });
    m_Memory.Write(SlotAddress + 0x40, { 0x77 });
    source->SendPackedDataToBuffer(source->Pack());
    EXPECT_EQ(m_Memory.Read(SlotAddress, 4), (Bytes { 0xA0, 0x00, 0xFF, 0x00 }));
    m_Memory->Lock();
    EXPECT_TRUE(source->PushDataToSource());
    m_Memory->Unlock();
    Bytes expected { 0xA3, 0x01, 0x02, 0xFE };
    expected.resize(0x100, 0);
    EXPECT_EQ(m_Memory.Read(SlotAddress, 0x100), expected);
}

TEST_F(DataSourceOrderListTest, PackOfUnpackKeepsWellFormedLists)
{
    std::mt19937 random(42);
    for (int round = 0; round < 300; ++round)
    {
        Entries entries;
        const size_t count = random() % 90;
        unsigned char transposition = 0xA0;
        for (size_t i = 0; i < count; ++i)
        {
            if (random() % 4 == 0)
                transposition = static_cast<unsigned char>(0x80 + random() % 0x7E);
            entries.push_back({ transposition, static_cast<unsigned char>(random() % 0x80) });
        }
        const bool loops = random() % 2 == 0;
        entries.push_back({ static_cast<unsigned char>(loops ? 0xFF : 0xFE), static_cast<unsigned char>(loops && count > 0 ? random() % count : 0) });

        auto source = MakeSource({ 0xFE });
        SetEntries(*source, entries);
        const DataSourceOrderList::PackResult packed = source->Pack();
        ASSERT_GT(packed.m_DataLength, 0) << "round " << round;
        auto unpacked = MakeSource(Packed(packed));
        ASSERT_EQ(EntriesOf(*unpacked), entries) << "round " << round;
        EXPECT_EQ(Packed(unpacked->Pack()), Packed(packed)) << "round " << round;
    }
}

TEST_F(DataSourceOrderListDeathTest, BrokenConditionsStop)
{
    auto source = MakeSource({ 0xFE });
    EXPECT_DEATH((*source)[256], "inIndex < MaxEntryCount");
    EXPECT_DEATH(source->PushDataToSource(), "m_CPUMemory->IsLocked\\(\\)");
    while (source->CanIncreaseSize())
        source->IncreaseSize();
    EXPECT_EQ(source->GetLength(), 256u);
    EXPECT_DEATH(source->IncreaseSize(), "CanIncreaseSize\\(\\)");

    auto small = MakeSource({ 0xFE }, 2);
    const DataSourceOrderList::PackResult tooLong { {}, 3 };
    EXPECT_DEATH(small->SendPackedDataToBuffer(tooLong), "inPackResult.m_DataLength <= m_DataSize");
}
