/*
 * Builds songs on a small test driver through QMR::Interface and checks the C64 song file that
 * results, both as raw bytes at fixed addresses and as unpacked events and order list entries. A
 * test appends to sources held by the interface, pushes them into the driver's memory image, where
 * order lists and sequences are packed, then saves and reopens the result as a SavedSong. The push
 * has to come before the save, since appended music data reaches the file through it. Later tests
 * cover wrap targets converted during the push, broken preconditions, and loading a saved song
 * again as a driver.
 */
#include "support/song_interface_setup.h"

#include "utils/c64file.h"

#include <gtest/gtest.h>

namespace
{
    using TestSupport::Bytes;
    using TestSupport::SavedSong;
    using TestSupport::SongInterfaceSetup;
    using Entries = std::vector<SavedSong::Entry>;
    using Events = std::vector<SavedSong::Event>;

    // These addresses mirror the layout that MakeTestDriverLayout returns, so a change there has
    // to be repeated here. The first is also the load address: the byte for address a sits at file
    // offset 2 + (a - 0x1000).
    constexpr unsigned short TopAddress = 0x1000;
    constexpr unsigned short InitAddress = 0x1400;
    constexpr unsigned short UpdateAddress = 0x1406;
    constexpr unsigned short OrderListAddress = 0x2500;
    constexpr unsigned short Sequence00Address = 0x2800;
    // Distance between neighbouring order lists and between neighbouring sequences. Track 2's list
    // is at 0x2500 + 2 * 0x100 = 0x2700, so the three lists end where sequence 0 begins.
    constexpr unsigned short SlotSize = 0x100;

    class InterfaceMusic : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // A fatal failure here makes googletest skip the test body, so no test runs on a song
            // that did not load.
            ASSERT_TRUE(m_Setup.Load(TestSupport::MakeTestDriverLayout()));
        }

        QMR::Interface& Song() { return m_Setup.Interface(); }

        // Pushes without wrap conversion and opens the saved file.
        SavedSong PushAndSave()
        {
            // ASSERT_TRUE cannot be used in a function that returns a value, so a failed push is
            // recorded and the save still goes ahead. Tests that expect the push to fail call it
            // directly.
            EXPECT_TRUE(Song().PushAllDataToMemory(false));
            return SavedSong(m_Setup.Save());
        }

        SongInterfaceSetup m_Setup;
    };

    TEST_F(InterfaceMusic, EventsAreStoredInTheFormTheSequenceSourceHolds)
    {
        // Each pair is an appended event (instrument, command, note) and its stored form.
        // Instruments below 0x20 gain 0xa0 and commands below 0x40 gain 0xc0, so 0x1f becomes 0xbf
        // and 0x3f becomes 0xff. The values 0x80 and 0x90 pass through unchanged, as does the
        // note.
        const std::pair<Bytes, SavedSong::Event> events[] = {
            { { 0x01, 0x06, 0x40 }, { 0xa1, 0xc6, 0x40 } },
            { { 0x80, 0x80, 0x3c }, { 0x80, 0x80, 0x3c } },
            { { 0x80, 0x07, 0x3e }, { 0x80, 0xc7, 0x3e } },
            { { 0x90, 0x80, 0x32 }, { 0x90, 0x80, 0x32 } },
            { { 0x80, 0x80, 0x7e }, { 0x80, 0x80, 0x7e } },
            { { 0x1f, 0x3f, 0x6f }, { 0xbf, 0xff, 0x6f } },
            { { 0x00, 0x00, 0x00 }, { 0xa0, 0xc0, 0x00 } },
        };
        Events expected;
        for (const auto& [event, stored] : events)
        {
            ASSERT_TRUE(Song().AppendToSequence(0, event));
            expected.push_back(stored);
        }
        // The events are read back from the saved file, so they have to survive packing as well.
        EXPECT_EQ(PushAndSave().Sequence(0), expected);
    }

    TEST_F(InterfaceMusic, ASequenceTakes1024Events)
    {
        // The first event differs from the 1023 that follow, so the checks on front and back can
        // tell the two ends apart.
        ASSERT_TRUE(Song().AppendToSequence(0, { 0x00, 0x80, 0x30 }));
        for (int event = 1; event < 1024; ++event)
            ASSERT_TRUE(Song().AppendToSequence(0, { 0x80, 0x80, 0x7e }));
        // A full sequence is reported by the return value and does not end the run. The limit
        // counts per sequence, so sequence 1 still takes the same event. The refused note 0x31
        // must not turn up as the last event below.
        EXPECT_FALSE(Song().AppendToSequence(0, { 0x80, 0x80, 0x31 }));
        EXPECT_TRUE(Song().AppendToSequence(1, { 0x80, 0x80, 0x31 }));

        const Events events = PushAndSave().Sequence(0);
        // At three bytes each, 1024 events could not fit a 0x100-byte slot. The push succeeds
        // because the repeated events pack into far less.
        ASSERT_EQ(events.size(), 1024u);
        EXPECT_EQ(events.front(), (SavedSong::Event { 0xa0, 0x80, 0x30 }));
        EXPECT_EQ(events.back(), (SavedSong::Event { 0x80, 0x80, 0x7e }));
    }

    TEST_F(InterfaceMusic, EntriesKeepTheirOrderBeforeTheEndEntry)
    {
        ASSERT_TRUE(Song().AppendToOrderList(0, { 0x94, 0x05 }));
        ASSERT_TRUE(Song().AppendToOrderList(0, { 0xaa, 0x07 }));
        ASSERT_TRUE(Song().AppendToOrderList(1, { 0xff, 0x00 }));
        ASSERT_TRUE(Song().AppendToOrderList(1, { 0xac, 0x02 }));
        ASSERT_TRUE(Song().AppendToOrderList(1, { 0xac, 0x03 }));

        const SavedSong song = PushAndSave();
        // The song supplies the closing { 0xff, 0x00 } itself: two appended entries come back as
        // three.
        EXPECT_EQ(song.OrderList(0), (Entries { { 0x94, 0x05 }, { 0xaa, 0x07 }, { 0xff, 0x00 } }));
        // The transposition changes with each entry here, so each takes two bytes. The seventh
        // byte lies just past the end entry.
        EXPECT_EQ(song.BytesAt(OrderListAddress, 7), (Bytes { 0x94, 0x05, 0xaa, 0x07, 0xff, 0x00, 0x00 }));
        // The end entry appended first left the list empty, so the next entry took its place.
        EXPECT_EQ(song.OrderList(1), (Entries { { 0xac, 0x02 }, { 0xac, 0x03 }, { 0xff, 0x00 } }));
        // A track without entries plays sequence 0 untransposed.
        EXPECT_EQ(song.BytesAt(OrderListAddress + 2 * SlotSize, 5), (Bytes { 0xa0, 0x00, 0xff, 0x00, 0x00 }));
    }

    TEST_F(InterfaceMusic, AnOrderListHolds255EntriesAndItsEndEntry)
    {
        // With the end entry the 255 entries make 256, so one more append is refused. Track 1 has
        // its own count and is not affected.
        for (int entry = 0; entry < 255; ++entry)
            ASSERT_TRUE(Song().AppendToOrderList(0, { 0xa0, 0x01 }));
        EXPECT_FALSE(Song().AppendToOrderList(0, { 0xa0, 0x01 }));
        EXPECT_TRUE(Song().AppendToOrderList(1, { 0xa0, 0x01 }));
        // 255 entries pack to more than 255 bytes.
        EXPECT_FALSE(Song().PushAllDataToMemory(false));
    }

    TEST_F(InterfaceMusic, OrderListsPackUpTo255Bytes)
    {
        // A transposition that stays the same is packed once, so 252 entries take 1 + 252 + 2 =
        // 255 bytes, the last two being the end entry.
        for (int entry = 0; entry < 252; ++entry)
            ASSERT_TRUE(Song().AppendToOrderList(0, { 0xa0, static_cast<unsigned char>(entry % 3) }));
        const Entries entries = PushAndSave().OrderList(0);
        ASSERT_EQ(entries.size(), 253u);
        // 251 % 3 is 2, so the last appended entry is recognisable and a lost or shifted one would
        // show.
        EXPECT_EQ(entries[251], (SavedSong::Entry { 0xa0, 0x02 }));
        EXPECT_EQ(entries[252], (SavedSong::Entry { 0xff, 0x00 }));
    }

    TEST_F(InterfaceMusic, AFailedPackStopsBeforeTheSequences)
    {
        ASSERT_TRUE(Song().AppendToSequence(0, { 0x02, 0x80, 0x30 }));
        // One entry more than the longest list that packs: 1 + 253 + 2 = 256 bytes.
        for (int entry = 0; entry < 253; ++entry)
            ASSERT_TRUE(Song().AppendToOrderList(0, { 0xa0, 0x00 }));
        EXPECT_FALSE(Song().PushAllDataToMemory(false));

        const SavedSong song(m_Setup.Save());
        // Had the failing list been written, it would begin 0xa0 0x00 0x00 0x00, but the list
        // found here already ends at its third byte. Sequence 0 still has its empty form and not
        // the appended event, whose packed bytes would begin with 0xa2, so the push returned
        // before it got there.
        EXPECT_EQ(song.BytesAt(OrderListAddress, 4), (Bytes { 0xa0, 0x00, 0xff, 0x00 }));
        EXPECT_EQ(song.BytesAt(Sequence00Address, 4), (Bytes { 0x80, 0x00, 0x7f, 0x00 }));
    }

    TEST_F(InterfaceMusic, ASequenceTooLongToPackFailsThePush)
    {
        // Events with command, instrument and note take three bytes each: 85 need 257.
        for (int event = 0; event < 85; ++event)
            ASSERT_TRUE(Song().AppendToSequence(1, { 0x01, 0x02, static_cast<unsigned char>(0x10 + event % 2) }));
        // The events themselves take 85 * 3 = 255 bytes. The two on top, one of them the 0x7f that
        // ends the sequence, push the total past the 0x100 bytes of a slot.
        EXPECT_FALSE(Song().PushAllDataToMemory(false));
    }

    TEST_F(InterfaceMusic, AnEmptySequenceStaysEmptyAfterThePush)
    {
        const SavedSong first = PushAndSave();
        // An untouched sequence reads back as one event with no instrument, command or note,
        // packed as 0x80 0x00 and the end byte 0x7f.
        EXPECT_EQ(first.Sequence(0), (Events { { 0x80, 0x80, 0x00 } }));
        EXPECT_EQ(first.BytesAt(Sequence00Address, 4), (Bytes { 0x80, 0x00, 0x7f, 0x00 }));

        // The push must not leave that placeholder in the source as a real event: the event
        // appended now has to become the first one, not the second.
        ASSERT_TRUE(Song().AppendToSequence(0, { 0x03, 0x80, 0x24 }));
        EXPECT_EQ(PushAndSave().Sequence(0), (Events { { 0xa3, 0x80, 0x24 } }));
    }

    TEST_F(InterfaceMusic, SongFileEndsWithTheHighestSequenceInUseTheRoutineAndTheAuxiliaryData)
    {
        // Sequences 0 to 2 stay empty, yet the file has to contain their slots, because sequence 3
        // is found by its address.
        ASSERT_TRUE(Song().AppendToOrderList(1, { 0xa0, 0x03 }));
        ASSERT_TRUE(Song().AppendToSequence(3, { 0x01, 0x80, 0x30 }));
        ASSERT_TRUE(Song().PushAllDataToMemory(false));
        const Bytes file = m_Setup.Save();

        // Slots 0 to 3 end at 0x2800 + 4 * 0x100 = 0x2c00, so the routine starts at file offset 2
        // + 0x1c00 = 0x1c02. This value and auxilary_data below have to remain constant
        // expressions, or the braced byte lists would be rejected as narrowing.
        const unsigned short end = Sequence00Address + 4 * SlotSize;
        const size_t routine_offset = 2 + (end - TopAddress);
        const Bytes default_auxilary_data = {
            0x03, 0x01, 0x00, 0x21, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0x02, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00,
            0x01, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04,
            0x04, 0x01, 0x00, 0x01, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00,
        };
        ASSERT_EQ(file.size(), routine_offset + 58 + default_auxilary_data.size());
        EXPECT_EQ(file[0], TopAddress & 0xff);
        EXPECT_EQ(file[1], TopAddress >> 8);
        // In 6502 code these bytes are LDA #$00 and JSR to init, so init is entered with 0 in the
        // accumulator. The three bytes at offset 46 are the JSR to update.
        EXPECT_EQ(Bytes(file.begin() + routine_offset, file.begin() + routine_offset + 5), (Bytes { 0xa9, 0x00, 0x20, InitAddress & 0xff, InitAddress >> 8 }));
        EXPECT_EQ(Bytes(file.begin() + routine_offset + 46, file.begin() + routine_offset + 49), (Bytes { 0x20, UpdateAddress & 0xff, UpdateAddress >> 8 }));
        EXPECT_EQ(Bytes(file.begin() + routine_offset + 58, file.end()), default_auxilary_data);

        const SavedSong song(file);
        const unsigned short auxilary_data = end + 58;
        // Two little-endian pointers sit in front of init with a zero byte between them: the
        // auxiliary data at init - 5, here 0x2c00 + 58 = 0x2c3a, and the interrupt routine at init
        // - 2, here 0x2c00.
        EXPECT_EQ(song.BytesAt(InitAddress - 5, 5), (Bytes { auxilary_data & 0xff, auxilary_data >> 8, 0x00, end & 0xff, end >> 8 }));
        EXPECT_EQ(song.Sequence(3), (Events { { 0xa1, 0x80, 0x30 } }));
        EXPECT_EQ(song.BytesAt(Sequence00Address + 3 * SlotSize, 4), (Bytes { 0xa1, 0x80, 0x30, 0x7f }));
    }

    TEST_F(InterfaceMusic, SavingIntoAMissingDirectoryFails)
    {
        ASSERT_TRUE(Song().PushAllDataToMemory(false));
        // The directory is not created on the way, and the failure comes back as false.
        EXPECT_FALSE(Song().SaveFile(m_Setup.Directory().PathOf("missing/song.qmr")));
    }

    TEST(InterfaceSave, RefusesLayoutsThatCannotFormASongFile)
    {
        // The song would end at $FFFF, leaving no room for the interrupt routine and the texts.
        TestSupport::TestDriverLayout at_top_of_memory = TestSupport::MakeTestDriverLayout(1);
        at_top_of_memory.m_MusicData.m_Sequence00Address = 0xff00;
        at_top_of_memory.m_MusicData.m_SequenceSize = 0xff;
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(at_top_of_memory));
        // Loading and pushing both succeed with this layout. The refusal comes from the save,
        // which has to place more data behind the last sequence, and empty bytes from Save stand
        // for that failure.
        ASSERT_TRUE(setup.Interface().PushAllDataToMemory(false));
        EXPECT_EQ(setup.Save(), Bytes {});

        // A song file ends inside the sequence slots: with the init routine and the tables behind
        // them, the driver is refused when it loads.
        TestSupport::TestDriverLayout init_after_music_data = TestSupport::MakeTestDriverLayout(1);
        // Sequence 0 now lies in front of init at 0x1400, so a file cut behind its slot, at
        // 0x1300, would lose init.
        init_after_music_data.m_MusicData.m_Sequence00Address = 0x1200;
        SongInterfaceSetup refused;
        EXPECT_FALSE(refused.Load(init_after_music_data));
    }

    // One table before and after a push. m_Rows are written from row 0 on, over what the driver
    // supplies. m_Expected lists the used rows one after another, including supplied rows that the
    // case did not overwrite.
    struct WrapCase
    {
        const char* m_Description;
        int m_Kind;
        std::vector<Bytes> m_Rows;
        bool m_ConvertWraps;
        Bytes m_Expected;
    };

    Bytes Rows(std::initializer_list<Bytes> inRows)
    {
        Bytes bytes;
        for (const Bytes& row : inRows)
            bytes.insert(bytes.end(), row.begin(), row.end());
        return bytes;
    }

    std::vector<WrapCase> WrapCases()
    {
        // A row that starts with 0x7f closes a cluster, and its target is counted from the
        // cluster's first row. Rows 0 to 3 form the first cluster, so its target stays 1. The
        // second starts at row 4, so its target 2 becomes 6.
        const std::vector<Bytes> wave = { { 0x11, 0x24 }, { 0x41, 0x00 }, { 0x41, 0x0c }, { 0x7f, 0x01 }, { 0x81, 0xba }, { 0x11, 0xa5 }, { 0xf0, 0x00 }, { 0x7f, 0x02 } };
        const Bytes wave_bytes = Rows({ { 0x11, 0x24 }, { 0x41, 0x00 }, { 0x41, 0x0c }, { 0x7f, 0x01 }, { 0x81, 0xba }, { 0x11, 0xa5 }, { 0xf0, 0x00 }, { 0x7f, 0x02 } });
        Bytes wave_converted = wave_bytes;
        // Byte 15 is row 7, column 1 of a table two columns wide.
        wave_converted[15] = 0x06;

        // Rows 0 to $1F form a cluster of their own; the next cluster starts at $20.
        std::vector<Bytes> pulse(0x1f, Bytes { 0x88, 0x00, 0x01 });
        pulse.push_back({ 0x7f, 0x00, 0x00 });
        pulse.push_back({ 0x7f, 0x00, 0xf0 });
        Bytes pulse_converted;
        for (const Bytes& row : pulse)
            pulse_converted.insert(pulse_converted.end(), row.begin(), row.end());
        // 0xf0 + 0x20 is 0x110, of which the low eight bits, 0x10, are kept.
        pulse_converted.back() = 0x10;

        // Arp rows are one byte wide, so a 0x7f there has no column beside it that could hold a
        // target.
        const std::vector<Bytes> arp = { { 0x7f }, { 0x00 }, { 0x7f } };
        // Row 0 is a marker and so a whole cluster by itself. The next cluster starts at row 1,
        // which turns 0x81 into 0x82.
        const std::vector<Bytes> filter_target_masked = { { 0x7f, 0x00, 0x00 }, { 0x00, 0x00, 0x01 }, { 0x7f, 0x00, 0x81 } };

        // The tempo case writes no rows, so it expects the two bytes that the test driver comes
        // with.
        return {
            { "wave example", 2, wave, true, wave_converted },
            { "wave without conversion", 2, wave, false, wave_bytes },
            { "pulse target sum wraps at 8 bits", 3, pulse, true, pulse_converted },
            { "filter cluster from row 1", 4, filter_target_masked, true, Rows({ { 0x7f, 0x00, 0x00 }, { 0x00, 0x00, 0x01 }, { 0x7f, 0x00, 0x82 } }) },
            { "arp has no markers", 6, arp, true, Rows({ { 0x7f }, { 0x00 }, { 0x7f } }) },
            { "tempo marker has no target", 7, {}, true, Bytes { 0x05, 0x7f } },
        };
    }

    TEST(InterfaceWrapConversion, MakesClusterTargetsAbsolute)
    {
        for (const WrapCase& test_case : WrapCases())
        {
            SCOPED_TRACE(test_case.m_Description);
            SongInterfaceSetup setup;
            // A fresh driver for each case keeps rows written by one case out of the next.
            ASSERT_TRUE(setup.Load(TestSupport::MakeTestDriverLayout()));
            QMR::Interface& song = setup.Interface();
            for (size_t row = 0; row < test_case.m_Rows.size(); ++row)
                song.EditTableRow(test_case.m_Kind, static_cast<int>(row), test_case.m_Rows[row]);

            ASSERT_TRUE(song.PushAllDataToMemory(test_case.m_ConvertWraps));
            // GetTable reads the table source, so the conversion has to change the source and not
            // just the packed memory.
            EXPECT_EQ(song.GetTable(test_case.m_Kind).m_Bytes, test_case.m_Expected);
        }
    }

    TEST(InterfaceWrapConversion, AppendsAfterTheConversionCompareAgainstAbsoluteTargets)
    {
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(TestSupport::MakeTestDriverLayout()));
        QMR::Interface& song = setup.Interface();
        const std::vector<Bytes> cluster = { { 0x21, 0x00 }, { 0x7f, 0x00 } };
        ASSERT_EQ(song.AppendToTable(2, std::vector<Bytes> { { 0x11, 0x00 }, { 0x7f, 0x00 } }), 0);
        // Row 1 already holds 0x7f 0x00, yet the cluster goes to row 2: a match needs the whole
        // cluster in consecutive rows.
        ASSERT_EQ(song.AppendToTable(2, cluster), 2);
        ASSERT_TRUE(song.PushAllDataToMemory(true));

        EXPECT_EQ(song.GetTable(2).m_Bytes, Rows({ { 0x11, 0x00 }, { 0x7f, 0x00 }, { 0x21, 0x00 }, { 0x7f, 0x02 } }));
        // The second cluster now ends in 0x7f 0x02, so its relative form no longer matches and is
        // written again at row 4. With the absolute target the converted rows are found at 2.
        EXPECT_EQ(song.AppendToTable(2, cluster), 4);
        EXPECT_EQ(song.AppendToTable(2, std::vector<Bytes> { { 0x21, 0x00 }, { 0x7f, 0x02 } }), 2);
    }

    using InterfaceMusicDeathTest = InterfaceMusic;

    // EXPECT_DEATH runs its statement in a child process, so the song in this process stays as
    // loaded from one check to the next. The second argument is a regular expression matched
    // against the error output, which is why brackets and bars are escaped.
    TEST_F(InterfaceMusicDeathTest, ValuesOutsideTheAcceptedSetsBreakAPrecondition)
    {
        // The values sit at the edges: 0x20, 0x40 and 0x70 are the first above their ranges. 0x7f,
        // the byte that ends a packed sequence, is not accepted as a note.
        const std::pair<Bytes, const char*> events[] = {
            { { 0x20, 0x80, 0x30 }, "instrument < 0x20 \\|\\| instrument == 0x80 \\|\\| instrument == 0x90" },
            { { 0x81, 0x80, 0x30 }, "instrument < 0x20" },
            { { 0x80, 0x40, 0x30 }, "command < 0x40 \\|\\| command == 0x80" },
            { { 0x80, 0x7f, 0x30 }, "command < 0x40" },
            { { 0x80, 0x80, 0x70 }, "note < 0x70 \\|\\| note == 0x7e" },
            { { 0x80, 0x80, 0x7f }, "note < 0x70" },
            { { 0x80, 0x80 }, "inBytes.size\\(\\) == 3" },
        };
        for (const auto& [event, condition] : events)
            EXPECT_DEATH(Song().AppendToSequence(0, event), condition);

        EXPECT_DEATH(Song().AppendToOrderList(0, { 0xa0 }), "inBytes.size\\(\\) == 2");
        EXPECT_DEATH(Song().AppendToOrderList(3, { 0xa0, 0x00 }), "inTrack < m_DriverDetails.m_TrackCount");
        EXPECT_DEATH(Song().AppendToOrderList(0, { 0xa0, 0x80 }), "sequence_index < 0x80");
    }

    TEST(InterfaceRoundTrip, ASavedSongLoadsBackWithItsData)
    {
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(TestSupport::MakeTestDriverLayout()));
        QMR::Interface& song = setup.Interface();

        ASSERT_EQ(song.AppendToTable(0, Bytes { 0x09, 0xa9, 0x80, 0x00, 0x00, 0x01 }), 0);
        ASSERT_EQ(song.AppendToTable(0, Bytes { 0x0a, 0xaa, 0x00, 0x00, 0x00, 0x03 }), 1);
        ASSERT_TRUE(song.EditTableRowText(0, 0, "lead"));
        ASSERT_TRUE(song.EditTableRowText(0, 1, "bass"));
        ASSERT_EQ(song.AppendToTable(1, Bytes { 0x01, 0x10, 0x20 }), 0);
        ASSERT_EQ(song.AppendToTable(2, std::vector<Bytes> { { 0x41, 0x00 }, { 0x7f, 0x00 } }), 0);
        // This cluster lands on row 2, so the push turns its target 1 into 3, which the last check
        // of the test expects.
        ASSERT_EQ(song.AppendToTable(2, std::vector<Bytes> { { 0x11, 0x0c }, { 0x21, 0x00 }, { 0x7f, 0x01 } }), 2);
        ASSERT_TRUE(song.EditTableRow(7, 0, { 0x03 }));

        const std::vector<std::vector<Bytes>> sequences = {
            { { 0x00, 0x80, 0x30 }, { 0x80, 0x80, 0x7e }, { 0x80, 0x00, 0x32 }, { 0x80, 0x80, 0x00 } },
            { { 0x01, 0x80, 0x18 }, { 0x90, 0x80, 0x1a } },
            { { 0x80, 0x80, 0x00 } },
        };
        for (size_t index = 0; index < sequences.size(); ++index)
        {
            for (const Bytes& event : sequences[index])
                ASSERT_TRUE(song.AppendToSequence(static_cast<int>(index), event));
        }
        const std::vector<Entries> order_lists = {
            { { 0xa0, 0x00 }, { 0xa0, 0x01 }, { 0xac, 0x01 } },
            { { 0x94, 0x02 } },
            {},
        };
        for (size_t track = 0; track < order_lists.size(); ++track)
        {
            for (const SavedSong::Entry& entry : order_lists[track])
                ASSERT_TRUE(song.AppendToOrderList(static_cast<int>(track), { entry[0], entry[1] }));
        }
        ASSERT_TRUE(song.PushAllDataToMemory(true));
        const Bytes file = setup.Save();
        ASSERT_FALSE(file.empty());

        SongInterfaceSetup reloaded;
        // A saved song still contains the driver, so the load that takes a driver file takes the
        // song as well.
        ASSERT_TRUE(reloaded.Load(file));
        EXPECT_EQ(reloaded.Interface().GetDriverName(), "test driver");
        for (int kind = 0; kind < QMR::TableKind::Count; ++kind)
            EXPECT_EQ(reloaded.Interface().GetTable(kind).m_Bytes, song.GetTable(kind).m_Bytes) << kind;
        // Loaded through the pointer in front of init, the auxiliary data is saved again unchanged.
        EXPECT_EQ(reloaded.Save(), file);

        const SavedSong saved(file);
        ASSERT_TRUE(saved.HasLoadedAuxilaryData());
        const int instruments_id = song.GetTableData(0).m_ID;
        EXPECT_EQ(saved.RowText(instruments_id, 0), "lead");
        EXPECT_EQ(saved.RowText(instruments_id, 1), "bass");
        EXPECT_EQ(saved.Sequence(0), (Events { { 0xa0, 0x80, 0x30 }, { 0x80, 0x80, 0x7e }, { 0x80, 0xc0, 0x32 }, { 0x80, 0x80, 0x00 } }));
        EXPECT_EQ(saved.Sequence(1), (Events { { 0xa1, 0x80, 0x18 }, { 0x90, 0x80, 0x1a } }));
        EXPECT_EQ(saved.Sequence(2), (Events { { 0x80, 0x80, 0x00 } }));
        EXPECT_EQ(saved.OrderList(0), (Entries { { 0xa0, 0x00 }, { 0xa0, 0x01 }, { 0xac, 0x01 }, { 0xff, 0x00 } }));
        EXPECT_EQ(saved.OrderList(1), (Entries { { 0x94, 0x02 }, { 0xff, 0x00 } }));
        EXPECT_EQ(saved.OrderList(2), (Entries { { 0xa0, 0x00 }, { 0xff, 0x00 } }));
        EXPECT_EQ(reloaded.Interface().GetTable(2).m_Bytes, Rows({ { 0x41, 0x00 }, { 0x7f, 0x00 }, { 0x11, 0x0c }, { 0x21, 0x00 }, { 0x7f, 0x03 } }));
    }
}
