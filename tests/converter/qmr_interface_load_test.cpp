/*
 * Loads driver images into the song interface and checks what it accepts, what it reads from them
 * and what a later save contains. Most tests start from the standard test layout, change one
 * detail, build a PRG from it and load that through SongInterfaceSetup. Tables are then looked up
 * by kind, a number from 0 to 8, which the loader has matched to the driver's tables by name. The
 * order list tests go further: they append, push the song's data to memory, save and parse the
 * saved file again, because the result shows there.
 */
#include "support/song_interface_setup.h"

#include "runtime/editor/datasources/datasource_table.h"
#include "utils/c64file.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using TestSupport::Bytes;
    using TestSupport::SavedSong;
    using TestSupport::SongInterfaceSetup;
    using TestSupport::TestDriverLayout;
    using TableDefinition = Editor::DriverInfo::TableDefinition;

    constexpr unsigned short WaveTableAddress = 0x1900;

    // Drops each table with this name; a name the layout does not have leaves it unchanged.
    void RemoveTable(TestDriverLayout& ioLayout, const std::string& inName)
    {
        auto& tables = ioLayout.m_Tables;
        tables.erase(std::remove_if(tables.begin(), tables.end(), [&](const TableDefinition& inTable) { return inTable.m_Name == inName; }), tables.end());
    }

    // The name must be in the layout, since the search result is dereferenced without a check. The
    // reference points into the table vector, so it holds only until a table is added or removed.
    TableDefinition& FindTable(TestDriverLayout& ioLayout, const std::string& inName)
    {
        return *std::find_if(ioLayout.m_Tables.begin(), ioLayout.m_Tables.end(), [&](const TableDefinition& inTable) { return inTable.m_Name == inName; });
    }

    // The description goes into the trace of the loop that runs the cases, so that a failure tells
    // which file caused it.
    struct RefusedDriver
    {
        const char* m_Description;
        Bytes m_PRG;
    };

    Bytes DriverPRG(const TestDriverLayout& inLayout)
    {
        return BuildTestDriver(inLayout).BuildPRG();
    }

    // The PRG with the first word of its DriverCommon block (the second block) replaced.
    Bytes WithInitAddress(Bytes inPRG, unsigned short inInitAddress)
    {
        const size_t descriptor_block = 4;
        // Two bytes of load address and two of identifying word put the first block at offset 4. A
        // block is an id byte, a size byte and its content, so this skips the first block and the
        // next one's two header bytes: with a descriptor of 20 bytes the content starts at 4 + 2 +
        // 20 + 2 = 28.
        const size_t driver_common_content = descriptor_block + 2 + inPRG[descriptor_block + 1] + 2;
        // The word is stored low byte first, as the 6502 reads it.
        inPRG[driver_common_content] = static_cast<unsigned char>(inInitAddress & 0xff);
        inPRG[driver_common_content + 1] = static_cast<unsigned char>(inInitAddress >> 8);
        return inPRG;
    }

    std::vector<RefusedDriver> RefusedDrivers()
    {

        Bytes too_long = DriverPRG(TestSupport::MakeTestDriverLayout());
        // One byte more than the 65536 that the case is named after.
        too_long.resize(65537, 0);

        // The load address is $FF00, low byte first, and 256 bytes of data follow, so the last one
        // lies at $FF00 + $FF = $FFFF.
        Bytes past_ffff = { 0x00, 0xff };
        past_ffff.resize(2 + 256, 0x37);

        Bytes not_a_driver = DriverPRG(TestSupport::MakeTestDriverLayout());
        // Offset 2 is the first byte behind the load address, where the identifying word starts;
        // the rest of the file stays a proper driver.
        not_a_driver[2] = 0x38;

        return {
            { "two bytes", { 0x00, 0x10 } },
            { "empty", {} },
            { "longer than 65536 bytes", too_long },
            { "data reaching $FFFF", past_ffff },
            { "wrong identifying word", not_a_driver },
            { "pointers before init below the image", WithInitAddress(DriverPRG(TestSupport::MakeTestDriverLayout()), 0x1004) },
            { "init past the image", WithInitAddress(DriverPRG(TestSupport::MakeTestDriverLayout()), 0xf000) },
        };
    }

    TEST(InterfaceLoad, RefusesFilesThatHoldNoUsableDriver)
    {
        for (const RefusedDriver& driver : RefusedDrivers())
        {
            SCOPED_TRACE(driver.m_Description);
            // A new setup for each file, so that an empty name and a refused save cannot stem from
            // an earlier case.
            SongInterfaceSetup setup;
            EXPECT_FALSE(setup.Load(driver.m_PRG));
            EXPECT_EQ(setup.Interface().GetDriverName(), "");
            EXPECT_FALSE(setup.Interface().SaveFile(setup.Directory().PathOf("song.qmr")));
        }
    }

    TEST(InterfaceLoad, RefusesAMissingFile)
    {
        // The platform is declared before the song that gets its address, so it is destroyed after
        // it.
        TestSupport::TestPlatform platform;
        QMR::Interface song(&platform);
        EXPECT_FALSE(song.LoadFile("/nonexistent/drivers//qmrdriver11_00.prg"));
        EXPECT_EQ(song.GetDriverName(), "");
        EXPECT_FALSE(song.SaveFile("/tmp/never-written.qmr"));
    }

    TEST(InterfaceLoad, FailedLoadLeavesTheLoadedDriverInPlace)
    {
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(TestSupport::MakeTestDriverLayout()));
        // The edit makes the table differ from the driver's own data. Finding it again after the
        // failed load shows that the song's changes survive too, not just the driver's name.
        setup.Interface().EditTableRow(2, 0, { 0x11, 0x22 });

        EXPECT_FALSE(setup.Load(Bytes { 0x00, 0x10 }));
        EXPECT_EQ(setup.Interface().GetDriverName(), "test driver");
        EXPECT_TRUE(setup.Interface().IsTableSupported(2, false));
        const QMR::Interface::Table wave = setup.Interface().GetTable(2);
        EXPECT_EQ(wave.m_Bytes, (Bytes { 0x11, 0x22 }));
    }

    TEST(InterfaceLoad, ReadsTheDriverDetails)
    {
        TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
        // Without these two tables, kinds 5 and 8 have nothing to serve them; the other seven must
        // not be affected.
        RemoveTable(layout, "HR");
        RemoveTable(layout, "Init");
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(layout));
        QMR::Interface& song = setup.Interface();

        EXPECT_EQ(song.GetDriverName(), "test driver");
        const bool expected_support[QMR::TableKind::Count] = { true, true, true, true, true, false, true, true, false };
        for (int kind = 0; kind < QMR::TableKind::Count; ++kind)
        {
            SCOPED_TRACE(kind);
            EXPECT_EQ(song.IsTableSupported(kind, false), expected_support[kind]);
            EXPECT_EQ(song.GetTableData(kind).m_Table != nullptr, expected_support[kind]);
        }
        // The numbers just outside the kinds 0 to 8 are answered with false, so a caller may ask
        // about them.
        EXPECT_FALSE(song.IsTableSupported(-1, false));
        EXPECT_FALSE(song.IsTableSupported(9, false));
        EXPECT_EQ(song.GetTableData(5).m_Name, "");
    }

    TEST(InterfaceLoad, TableDataCopiesTheDefinitionAndReadsTheTable)
    {
        TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
        // These values must be set before the driver is built, because the build writes them into
        // the image. The reference stays valid afterwards, since no table is added to the layout.
        TableDefinition& pulse = FindTable(layout, "Pulse");
        pulse.m_ID = 0x42;
        pulse.m_TextFieldSize = 7;
        pulse.m_EnableInsertDelete = true;
        pulse.m_InsertDeleteRuleID = 1;
        pulse.m_ActionRuleID = 2;
        pulse.m_ColorRuleID = 3;
        pulse.m_VisibleRowCount = 9;
        TestSupport::DriverImageBuilder builder = BuildTestDriver(layout);
        // Column-major: row 1 of column 0, then row 0 of column 2.
        builder.Poke(static_cast<unsigned short>(pulse.m_Address + 1), { 0x5a });
        // A column-major cell lies at address + column * rows + row, so column 2, row 0 is 2 * 256
        // = 512 bytes in.
        builder.Poke(static_cast<unsigned short>(pulse.m_Address + 2 * pulse.m_RowCount), { 0xa5 });
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(builder.BuildPRG()));

        const QMR::Interface::TableData data = setup.Interface().GetTableData(3);
        ASSERT_NE(data.m_Table, nullptr);
        EXPECT_EQ(data.m_Type, TableDefinition::Generic);
        EXPECT_EQ(data.m_ID, 0x42);
        EXPECT_EQ(data.m_TextFieldSize, 7);
        EXPECT_EQ(data.m_Name, "Pulse");
        EXPECT_EQ(data.m_DataLayout, TableDefinition::ColumnMajor);
        EXPECT_TRUE(data.m_EnableInsertDelete);
        EXPECT_FALSE(data.m_LayoutVertically);
        EXPECT_EQ(data.m_InsertDeleteRuleID, 1);
        EXPECT_EQ(data.m_ActionRuleID, 2);
        EXPECT_EQ(data.m_ColorRuleID, 3);
        EXPECT_EQ(data.m_Address, pulse.m_Address);
        EXPECT_EQ(data.m_ColumnCount, 3);
        EXPECT_EQ(data.m_RowCount, 256);
        EXPECT_EQ(data.m_VisibleRowCount, 9);
        // The table in memory is indexed by row instead: row * 3 + column. The byte from offset
        // 512 is therefore found at index 2, and the one from offset 1 at index 3.
        EXPECT_EQ((*data.m_Table)[0 * 3 + 2], 0xa5);
        EXPECT_EQ((*data.m_Table)[1 * 3 + 0], 0x5a);

        // The song keeps one source per table for the whole run: every look-up hands out that one.
        const QMR::Interface::TableData other = setup.Interface().GetTableData(3);
        (*other.m_Table)[0] = 0x77;
        EXPECT_EQ((*data.m_Table)[0], 0x77);
    }

    TEST(InterfaceLoad, TheFirstOfTwoTablesWithOneNameServesItsKind)
    {
        TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
        // A copy, not a reference, because push_back may move the vector's elements. Its own
        // address and column count make it possible to tell which of the two tables was chosen.
        TableDefinition second_wave = FindTable(layout, "Wave");
        second_wave.m_Address = 0x2800;
        second_wave.m_ColumnCount = 4;
        layout.m_Tables.push_back(second_wave);
        // Moves the sequences out of the way of the added table: four columns of 256 rows take
        // $400 bytes, from $2800 to $2BFF.
        layout.m_MusicData.m_Sequence00Address = 0x2C00;
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(layout));

        EXPECT_EQ(setup.Interface().GetTableData(2).m_Address, WaveTableAddress);
        EXPECT_EQ(setup.Interface().GetTable(2).m_ColumnCount, 2);
    }

    TEST(InterfaceLoad, NamesCompareExactly)
    {
        TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
        // One name differs only in case and the other only begins with the expected name; neither
        // may match. Pulse is left as it was, to show that the load itself worked.
        FindTable(layout, "Wave").m_Name = "wave";
        FindTable(layout, "Arp").m_Name = "Arpeggio";
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(layout));

        EXPECT_FALSE(setup.Interface().IsTableSupported(2, false));
        EXPECT_FALSE(setup.Interface().IsTableSupported(6, false));
        EXPECT_TRUE(setup.Interface().IsTableSupported(3, false));
    }

    TEST(InterfaceLoad, WrapFormatsOfTheKnownDriverVersion)
    {
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(TestSupport::MakeTestDriverLayout()));

        // Marker column and target column for each kind, with -1 for none. Kind 7 has a marker but
        // no target, so the two have to be tested separately.
        const int expected_columns[QMR::TableKind::Count][2] = {
            { -1, -1 }, { -1, -1 }, { 0, 1 }, { 0, 2 }, { 0, 2 }, { -1, -1 }, { -1, -1 }, { 0, -1 }, { -1, -1 }
        };
        for (int kind = 0; kind < QMR::TableKind::Count; ++kind)
        {
            SCOPED_TRACE(kind);
            const QMR::Interface::WrapFormat format = setup.Interface().GetWrapFormat(kind);
            EXPECT_EQ(format.m_MarkerColumn, expected_columns[kind][0]);
            EXPECT_EQ(format.m_TargetColumn, expected_columns[kind][1]);
            // The marker value and the mask are the same for kinds without markers, so it is the
            // marker column that tells whether a kind has them.
            EXPECT_EQ(format.m_MarkerValues, (Bytes { 0x7f }));
            EXPECT_EQ(format.m_TargetMask, 0xff);
        }
    }

    TEST(InterfaceLoad, ATableTooNarrowForItsTargetColumnHasNoWrapMarkers)
    {
        TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
        // The filter's target is column 2, which needs three columns. With two, the marker column
        // is given up as well, so that no marker is left without its target; Pulse keeps its own
        // format.
        FindTable(layout, "Filter").m_ColumnCount = 2;
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(layout));

        EXPECT_EQ(setup.Interface().GetWrapFormat(4).m_MarkerColumn, -1);
        EXPECT_EQ(setup.Interface().GetWrapFormat(4).m_TargetColumn, -1);
        EXPECT_EQ(setup.Interface().GetWrapFormat(3).m_TargetColumn, 2);
    }

    TEST(InterfaceLoad, AnotherMajorVersionLoadsWithoutCommandsOrWrapMarkers)
    {
        TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
        layout.m_Descriptor.m_DriverVersionMajor = 10;
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(layout));
        QMR::Interface& song = setup.Interface();

        for (int kind = 0; kind < QMR::TableKind::Count; ++kind)
        {
            const QMR::Interface::WrapFormat format = song.GetWrapFormat(kind);
            EXPECT_EQ(format.m_MarkerColumn, -1);
            // Unlike a kind without markers in version 11, which still lists 0x7f, an unknown
            // version has no marker values at all.
            EXPECT_TRUE(format.m_MarkerValues.empty());
            EXPECT_EQ(format.m_TargetColumn, -1);
            EXPECT_EQ(format.m_TargetMask, 0xff);
        }

        testing::internal::CaptureStderr();
        // The first byte of a command row is its type, here 0 for Slide. The version supports no
        // types, so the row is refused with -1 after a warning, and the count below shows that
        // nothing was stored.
        EXPECT_EQ(song.AppendToTable(1, Bytes { 0x00, 0x01, 0x02 }), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: This driver does not have a \"Slide\" command.\n");
        EXPECT_EQ(song.GetCount(1), 0);
    }

    TEST(InterfaceLoad, EmptiesOrderListsAndSequencesWhateverTheDriverHeld)
    {
        // Track 0 plays sequences 1 and 2 and loops; sequence 1 holds two events.
        const TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
        TestSupport::DriverImageBuilder builder = BuildTestDriver(layout);
        const auto& music_data = layout.m_MusicData;
        builder.Poke(music_data.m_OrderListTrack1Address, { 0xa0, 0x01, 0x02, 0xff, 0x00 });
        // Sequence 1 lies one sequence size behind sequence 0. The first event takes the three
        // bytes 0xa3, 0x80 and 0x30, the second only 0x31, and 0x7f ends the sequence.
        builder.Poke(static_cast<unsigned short>(music_data.m_Sequence00Address + music_data.m_SequenceSize), { 0xa3, 0x80, 0x30, 0x31, 0x7f });
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(builder.BuildPRG()));
        // Track 1 gets an entry while track 0 gets none, so the saved file shows both an emptied
        // list and one that was filled after the load.
        ASSERT_TRUE(setup.Interface().AppendToOrderList(1, { 0xa0, 0x01 }));
        ASSERT_TRUE(setup.Interface().PushAllDataToMemory(false));

        const SavedSong song(setup.Save());
        ASSERT_TRUE(song.IsValid());
        // Entry 0 became the end entry: the driver's other entries are no longer in the list.
        EXPECT_EQ(song.OrderList(0), (std::vector<SavedSong::Entry> { { 0xff, 0x00 } }));
        EXPECT_EQ(song.OrderList(1), (std::vector<SavedSong::Entry> { { 0xa0, 0x01 }, { 0xff, 0x00 } }));
        EXPECT_EQ(song.OrderList(2), (std::vector<SavedSong::Entry> { { 0xa0, 0x00 }, { 0xff, 0x00 } }));
        // A sequence without events is written with the one event its source holds in place 0.
        EXPECT_EQ(song.Sequence(1), (std::vector<SavedSong::Event> { { 0xa3, 0x80, 0x30 } }));
        // The end mark moves up to where 0x31 stood, and the old end mark behind it becomes 0x00,
        // so nothing of the second event remains in the slot.
        EXPECT_EQ(song.BytesAt(static_cast<unsigned short>(music_data.m_Sequence00Address + music_data.m_SequenceSize), 5), (Bytes { 0xa3, 0x80, 0x30, 0x7f, 0x00 }));
    }
}

namespace
{
    TEST(InterfaceLoad, AnOrderListSlotWithoutAnEndMarkTakesAppendsBeforeItsEndEntry)
    {
        const TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
        TestSupport::DriverImageBuilder builder = BuildTestDriver(layout);
        // Fills the whole slot with 0x01, so there is no 0xff from which the loader could tell
        // where the list ends.
        builder.Poke(layout.m_MusicData.m_OrderListTrack1Address, Bytes(layout.m_MusicData.m_OrderListSize, 0x01));
        SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(builder.BuildPRG()));
        ASSERT_TRUE(setup.Interface().AppendToOrderList(0, { 0xa0, 0x01 }));
        // The second append must land behind the first and still before the end entry. The saved
        // list then holds just these two and the end, with none of the 0x01 bytes.
        ASSERT_TRUE(setup.Interface().AppendToOrderList(0, { 0xa2, 0x00 }));
        ASSERT_TRUE(setup.Interface().PushAllDataToMemory(false));

        const SavedSong song(setup.Save());
        EXPECT_EQ(song.OrderList(0), (std::vector<SavedSong::Entry> { { 0xa0, 0x01 }, { 0xa2, 0x00 }, { 0xff, 0x00 } }));
    }
}
