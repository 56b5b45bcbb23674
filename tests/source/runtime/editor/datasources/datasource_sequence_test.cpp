#include <gtest/gtest.h>

#include "runtime/editor/datasources/datasource_sequence.h"
#include "runtime/editor/driver/driver_state.h"
#include "support/loaded_test_driver.h"

#include <random>

using Editor::DataSourceSequence;
using TestSupport::Bytes;

namespace Editor
{
    // Found by argument lookup, so comparisons and messages of events work in assertions.
    bool operator==(const DataSourceSequence::Event& inA, const DataSourceSequence::Event& inB)
    {
        return inA.m_Instrument == inB.m_Instrument && inA.m_Command == inB.m_Command && inA.m_Note == inB.m_Note;
    }

    std::ostream& operator<<(std::ostream& ioStream, const DataSourceSequence::Event& inEvent)
    {
        return ioStream << std::hex << "{" << int(inEvent.m_Instrument) << "," << int(inEvent.m_Command) << "," << int(inEvent.m_Note) << "}";
    }
}

namespace
{
    using Event = DataSourceSequence::Event;
    using Events = std::vector<Event>;

    constexpr Event Blank { 0x80, 0x80, 0x00 };
    constexpr Event Hold { 0x80, 0x80, 0x7E };

    class DataSourceSequenceTest : public testing::Test
    {
    protected:
        std::shared_ptr<DataSourceSequence> MakeSource(unsigned char inIndex, const Bytes& inSlot)
        {
            Bytes slot = inSlot;
            slot.resize(m_Driver.GetMusicData().m_SequenceSize, 0);
            m_Driver.GetMemory().Write(m_Driver.SequenceAddress(inIndex), slot);
            return std::make_shared<DataSourceSequence>(m_Driver.GetMemory().Get(), m_Driver.GetDriverInfo(), m_State, inIndex,
                m_Driver.SequenceAddress(inIndex), m_Driver.GetMusicData().m_SequenceSize);
        }

        static Events EventsOf(DataSourceSequence& inSource)
        {
            Events events;
            for (unsigned int i = 0; i < inSource.GetLength(); ++i)
                events.push_back(inSource[static_cast<int>(i)]);
            return events;
        }

        static void SetEvents(DataSourceSequence& ioSource, const Events& inEvents)
        {
            for (size_t i = 0; i < inEvents.size(); ++i)
                ioSource[static_cast<int>(i)] = inEvents[i];
            ioSource.SetLength(static_cast<unsigned int>(inEvents.size()));
        }

        static Bytes Packed(const DataSourceSequence::PackResult& inResult)
        {
            if (inResult.m_DataLength <= 0)
                return {};
            return Bytes(inResult.m_Data.begin(), inResult.m_Data.begin() + inResult.m_DataLength);
        }

        void Push(DataSourceSequence& ioSource, bool inExpectedResult = true)
        {
            m_Driver.GetMemory()->Lock();
            EXPECT_EQ(ioSource.PushDataToSource(), inExpectedResult);
            m_Driver.GetMemory()->Unlock();
        }

        TestSupport::LoadedTestDriver m_Driver;
        Editor::DriverState m_State;
    };

    using DataSourceSequenceDeathTest = DataSourceSequenceTest;

    Events Repeat(const Event& inEvent, size_t inCount)
    {
        return Events(inCount, inEvent);
    }

    Events Join(std::initializer_list<Events> inParts)
    {
        Events all;
        for (const Events& part : inParts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
}

TEST_F(DataSourceSequenceTest, PackingExamples)
{
    struct Case
    {
        const char* m_Name;
        Events m_Events;
        Bytes m_Packed;
    };
    const Case cases[] = {
        { "worked example", { { 0xA1, 0xC6, 0x40 }, { 0x80, 0x80, 0x3C }, Blank, Blank, { 0x80, 0x80, 0x0C }, { 0x80, 0xC7, 0x3E } },
            { 0xC6, 0xA1, 0x80, 0x40, 0x3C, 0x81, 0x00, 0x80, 0x0C, 0xC7, 0x3E, 0x7F } },
        { "long note split after 15 rows", Join({ { { 0xA0, 0x80, 0x30 } }, Repeat(Hold, 20) }), { 0xA0, 0x8F, 0x30, 0x84, 0x7E, 0x7F } },
        { "tied note", { { 0x90, 0x80, 0x32 }, Hold }, { 0x91, 0x32, 0x7F } },
        { "one duration for all", Repeat({ 0x80, 0x80, 0x30 }, 10), { 0x80, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x7F } },
        { "blank event", { Blank }, { 0x80, 0x00, 0x7F } },
        { "silence runs on as silence", Join({ { Blank }, Repeat(Blank, 3), { { 0x80, 0x80, 0x7E } } }), { 0x83, 0x00, 0x80, 0x7E, 0x7F } },
        { "tie repeats its duration byte", { { 0x90, 0x80, 0x10 }, { 0x90, 0x80, 0x11 } }, { 0x90, 0x10, 0x90, 0x11, 0x7F } },
    };
    for (const Case& c : cases)
    {
        auto source = MakeSource(1, { 0x80, 0x00, 0x7F });
        SetEvents(*source, c.m_Events);
        const DataSourceSequence::PackResult result = source->Pack();
        EXPECT_EQ(Packed(result), c.m_Packed) << c.m_Name;
        EXPECT_EQ(result.m_DataLength, static_cast<int>(c.m_Packed.size())) << c.m_Name;

        // The packed bytes unpack to the same rows.
        auto unpacked = MakeSource(2, c.m_Packed);
        EXPECT_EQ(EventsOf(*unpacked), c.m_Events) << c.m_Name;
    }
}

TEST_F(DataSourceSequenceTest, EmptySlotHoldsOneBlankEvent)
{
    auto source = MakeSource(0, { 0x80, 0x00, 0x7F });
    EXPECT_EQ(source->GetLength(), 1u);
    EXPECT_EQ((*source)[0], Blank);
    EXPECT_EQ((*source)[1023], Blank);
    EXPECT_EQ(source->GetSize(), 0x100);
}

TEST_F(DataSourceSequenceTest, RowsPastTheUnpackedEventsAreBlankAfterEveryPull)
{
    // Every row a source has not unpacked reads blank, also rows that held events before the
    // slot was pulled again with fewer of them.
    auto source = MakeSource(0, { 0xA3, 0x83, 0x20, 0x7F });
    ASSERT_EQ(EventsOf(*source), (Events { { 0xA3, 0x80, 0x20 }, Hold, Hold, Hold }));
    (*source)[600] = { 0xA1, 0xC2, 0x30 };

    m_Driver.GetMemory().Write(m_Driver.SequenceAddress(0), { 0x80, 0x21, 0x7F });
    source->PullDataFromSource();
    EXPECT_EQ(EventsOf(*source), (Events { { 0x80, 0x80, 0x21 } }));
    for (const int row : { 1, 3, 600, 1023 })
        EXPECT_EQ((*source)[row], Blank) << "row " << row;
    source->SetLength(5);
    EXPECT_EQ(EventsOf(*source), (Events { { 0x80, 0x80, 0x21 }, Blank, Blank, Blank, Blank }));
}

TEST_F(DataSourceSequenceTest, PackFailsWhenEmptyOrTooLong)
{
    auto source = MakeSource(0, { 0x80, 0x00, 0x7F });
    source->SetLength(0);
    DataSourceSequence::PackResult empty = source->Pack();
    EXPECT_EQ(empty.m_DataLength, -1);

    // Command, instrument and note on every row: 4 + 83 * 3 + 1 bytes fit, one more row does not.
    Events full;
    for (int i = 0; i < 85; ++i)
        full.push_back({ static_cast<unsigned char>(0xA0 + i % 32), static_cast<unsigned char>(0xC0 + i % 64), static_cast<unsigned char>(1 + i % 0x60) });
    SetEvents(*source, full);
    source->SetLength(84);
    const DataSourceSequence::PackResult fits = source->Pack();
    EXPECT_EQ(fits.m_DataLength, 254);
    EXPECT_EQ(Packed(fits).back(), 0x7F);
    source->SetLength(85);
    EXPECT_EQ(source->Pack().m_DataLength, -1);

    // 253 notes with one duration byte end at index 253, leaving exactly the end marker's room.
    SetEvents(*source, Repeat({ 0x80, 0x80, 0x20 }, 253));
    EXPECT_EQ(source->Pack().m_DataLength, 255);
    SetEvents(*source, Repeat({ 0x80, 0x80, 0x20 }, 254));
    EXPECT_EQ(source->Pack().m_DataLength, -1);
}

TEST_F(DataSourceSequenceTest, LengthChangesKeepTheEvents)
{
    auto source = MakeSource(0, { 0xA3, 0x81, 0x20, 0x21, 0x7F });
    ASSERT_EQ(EventsOf(*source), (Events { { 0xA3, 0x80, 0x20 }, Hold, { 0x80, 0x80, 0x21 }, Hold }));
    source->SetLength(0);
    source->SetLength(3);
    EXPECT_EQ(EventsOf(*source), (Events { { 0xA3, 0x80, 0x20 }, Hold, { 0x80, 0x80, 0x21 } }));
}

TEST_F(DataSourceSequenceTest, RowsReachedLateComeFromTheSlotAsPulled)
{
    // Whatever is called first, the rows and the length are those of the slot's bytes when they
    // were pulled, also after the buffer and the slot in memory took other bytes.
    const Bytes slot { 0xA3, 0x81, 0x20, 0x21, 0x7F };
    const Events rows { { 0xA3, 0x80, 0x20 }, Hold, { 0x80, 0x80, 0x21 }, Hold };

    auto reachedFirst = MakeSource(0, slot);
    EXPECT_EQ((*reachedFirst)[600], Blank);
    EXPECT_EQ((*reachedFirst)[2], rows[2]);
    EXPECT_EQ(EventsOf(*reachedFirst), rows);

    auto replaced = MakeSource(1, slot);
    replaced->SetLength(0);
    auto other = MakeSource(2, { 0xC5, 0xA7, 0x85, 0x33, 0x7F });
    const DataSourceSequence::PackResult packed = other->Pack();
    replaced->SendPackedDataToBuffer(packed);
    Push(*replaced);
    ASSERT_EQ(m_Driver.GetMemory().Read(m_Driver.SequenceAddress(1), 5), Packed(packed));
    EXPECT_EQ(replaced->GetLength(), 0u);
    replaced->SetLength(5);
    EXPECT_EQ(EventsOf(*replaced), Join({ rows, { Blank } }));
}

TEST_F(DataSourceSequenceTest, PackedDataReachesMemoryOnlyThroughBufferAndPush)
{
    auto source = MakeSource(3, { 0x80, 0x00, 0x7F });
    SetEvents(*source, { { 0xA1, 0xC6, 0x40 }, { 0x80, 0x80, 0x3C }, Blank, Blank, { 0x80, 0x80, 0x0C }, { 0x80, 0xC7, 0x3E } });
    const DataSourceSequence::PackResult result = source->Pack();
    ASSERT_EQ(result.m_DataLength, 12);
    EXPECT_EQ(m_Driver.GetMemory().Read(m_Driver.SequenceAddress(3), 3), (Bytes { 0x80, 0x00, 0x7F }));

    // Leftovers in the slot are cleared by the buffer's zero fill.
    m_Driver.GetMemory().Write(m_Driver.SequenceAddress(3) + 0x20, { 0x55 });
    source->SendPackedDataToBuffer(result);
    Push(*source);
    Bytes expected = Packed(result);
    expected.resize(0x100, 0);
    EXPECT_EQ(m_Driver.GetMemory().Read(m_Driver.SequenceAddress(3), 0x100), expected);
    EXPECT_EQ(m_Driver.GetMemory().Read(m_Driver.SequenceAddress(4), 3), (Bytes { 0x80, 0x00, 0x7F }));
}

TEST_F(DataSourceSequenceTest, PackOfUnpackKeepsWellFormedSlots)
{
    // Random well-formed rows: each row an event or a continuation of the one before.
    std::mt19937 random(1701);
    for (int round = 0; round < 200; ++round)
    {
        Events events;
        const size_t length = 1 + random() % 120;
        while (events.size() < length)
        {
            const unsigned int kind = random() % 4;
            Event event { 0x80, 0x80, static_cast<unsigned char>(random() % 0x70) };
            if (kind == 1)
                event.m_Instrument = static_cast<unsigned char>(0xA0 + random() % 32);
            if (kind == 2)
                event.m_Instrument = 0x90;
            if (random() % 3 == 0)
                event.m_Command = static_cast<unsigned char>(0xC0 + random() % 64);
            events.push_back(event);
            const size_t holds = random() % 3 == 0 ? random() % 40 : 0;
            for (size_t i = 0; i < holds && events.size() < length; ++i)
                events.push_back(event.m_Note == 0 ? Blank : Hold);
        }

        auto source = MakeSource(5, {});
        SetEvents(*source, events);
        const DataSourceSequence::PackResult packed = source->Pack();
        if (packed.m_DataLength < 0)
            continue;
        auto unpacked = MakeSource(6, Packed(packed));
        ASSERT_EQ(EventsOf(*unpacked), events) << "round " << round;
        EXPECT_EQ(Packed(unpacked->Pack()), Packed(packed)) << "round " << round;
    }
}

TEST_F(DataSourceSequenceTest, DamagedSlotsUnpackWithoutOverrun)
{
    struct Case
    {
        const char* m_Name;
        Bytes m_Slot;
        unsigned int m_Length;
    };
    Bytes longRows; // would expand far beyond the event array
    for (int i = 0; i < 128; ++i)
        longRows.insert(longRows.end(), { 0x8F, 0x30 });
    Bytes commandAtTheEnd(0xFF, 0x30);
    commandAtTheEnd.push_back(0xC1);
    const Case cases[] = {
        { "no end marker", Bytes(0x100, 0x30), 256 },
        { "durations only", Bytes(0x100, 0x8F), 0 },
        { "rows beyond the event array", longRows, DataSourceSequence::MaxEventCount },
        { "command at the last byte", commandAtTheEnd, 255 },
        { "duration before a duration", { 0x30, 0x81, 0x82, 0x40, 0x7F }, 1 },
        { "all zero slot", Bytes(0x100, 0x00), 256 },
    };
    for (const Case& c : cases)
    {
        auto source = MakeSource(7, c.m_Slot);
        EXPECT_EQ(source->GetLength(), c.m_Length) << c.m_Name;
    }
}

TEST_F(DataSourceSequenceTest, PlayingTrackKeepsItsDurationsUpToItsPosition)
{
    const Bytes old { 0x80, 0x30, 0x30, 0x30, 0x7F };
    auto source = MakeSource(2, old);
    SetEvents(*source, { { 0x80, 0x80, 0x30 }, { 0x80, 0x80, 0x30 }, { 0x80, 0x80, 0x30 }, Hold });
    const DataSourceSequence::PackResult result = source->Pack();
    // The first duration byte that differs lies at position 3.
    ASSERT_EQ(Packed(result), (Bytes { 0x80, 0x30, 0x30, 0x81, 0x30, 0x7F }));
    source->SendPackedDataToBuffer(result);

    const Editor::DriverInfo::DriverCommon& common = m_Driver.GetDriverInfo().GetDriverCommon();
    struct Case
    {
        const char* m_Name;
        Editor::DriverState::PlayState m_State;
        unsigned char m_SequenceIndex;
        unsigned char m_Cursor;
        bool m_Writes;
    };
    const Case cases[] = {
        { "stopped", Editor::DriverState::PlayState::Stopped, 2, 5, true },
        { "track not yet inside", Editor::DriverState::PlayState::Playing, 2, 0, true },
        { "another sequence plays", Editor::DriverState::PlayState::Playing, 1, 5, true },
        { "change lies ahead", Editor::DriverState::PlayState::Playing, 2, 2, true },
        { "change reached", Editor::DriverState::PlayState::Playing, 2, 3, false },
        { "change passed", Editor::DriverState::PlayState::Playing, 2, 4, false },
    };
    for (const Case& c : cases)
    {
        m_Driver.GetMemory().Write(m_Driver.SequenceAddress(2), old);
        m_Driver.GetMemory().Write(common.m_SequenceIndexAddress + 1, { c.m_SequenceIndex });
        m_Driver.GetMemory().Write(common.m_SequenceCursorAddress + 1, { c.m_Cursor });
        m_State.SetPlayState(c.m_State);
        Push(*source, c.m_Writes);
        const Bytes expected = c.m_Writes ? Bytes { 0x80, 0x30, 0x30, 0x81 } : Bytes { 0x80, 0x30, 0x30, 0x30 };
        EXPECT_EQ(m_Driver.GetMemory().Read(m_Driver.SequenceAddress(2), 4), expected) << c.m_Name;
    }
}

TEST_F(DataSourceSequenceDeathTest, BrokenConditionsStop)
{
    auto source = MakeSource(0, { 0x80, 0x00, 0x7F });
    EXPECT_DEATH((*source)[1024], "inIndex < static_cast<int>\\(MaxEventCount\\)");
    EXPECT_DEATH((*source)[-1], "inIndex >= 0");
    EXPECT_DEATH(source->SetLength(1025), "inLength <= MaxEventCount");
    EXPECT_DEATH(source->PushDataToSource(), "m_CPUMemory->IsLocked\\(\\)");

    // A four-byte slot takes the three packed bytes of a blank event, but not five bytes.
    auto small = std::make_shared<DataSourceSequence>(m_Driver.GetMemory().Get(), m_Driver.GetDriverInfo(), m_State, 0, m_Driver.SequenceAddress(0), 4);
    small->SendPackedDataToBuffer(source->Pack());
    const DataSourceSequence::PackResult tooLong { {}, 5 };
    EXPECT_DEATH(small->SendPackedDataToBuffer(tooLong), "inPackResult.m_DataLength <= m_DataSize");
}
