/*
 * Checks how a driver image's header blocks are parsed into a driver description, and which images
 * count as valid. A builder assembles a block stream, the helpers close it and supply the pointer
 * area in front of the init routine, and the parser's records are then compared with the layout
 * that was encoded. Most cases start from one complete set of blocks and change a single thing, so
 * that a failure points at one rule. The last test damages a whole image at random and accepts
 * rejection, or a description that is still complete.
 */
#include <gtest/gtest.h>

#include "runtime/editor/driver/driver_info.h"
#include "support/driver_image_builder.h"
#include "utils/c64file.h"

#include <random>

using Editor::DriverInfo;
using TestSupport::Bytes;
using TestSupport::DriverImageBuilder;

namespace
{
    // Keeps the file beside the info parsed from it, which lets a test hand the same file to the
    // parser a second time.
    struct Parsed
    {
        std::shared_ptr<Utility::C64File> m_File;
        std::unique_ptr<DriverInfo> m_Info;
    };

    Parsed Parse(const DriverImageBuilder& inBuilder)
    {
        Parsed parsed { inBuilder.BuildFile(), std::make_unique<DriverInfo>() };
        // ASSERT_NE cannot be used in a function that returns a value, so the check is non-fatal
        // and the null case is guarded separately. The info then stays unparsed and reads as
        // invalid.
        EXPECT_NE(parsed.m_File, nullptr);
        if (parsed.m_File != nullptr)
            parsed.m_Info->Parse(*parsed.m_File);
        return parsed;
    }

    bool IsValid(const DriverImageBuilder& inBuilder)
    {
        return Parse(inBuilder).m_Info->IsValid();
    }

    // The blocks make up these images, and the init routine's pointer area follows them, past the
    // longest stream the tests build.
    TestSupport::TestDriverLayout MakeLayout()
    {
        TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
        // With the top at 0x1000 this puts init at 0x1200 instead of the full layout's 0x1400, so
        // a short image is enough to contain the pointer area.
        layout.m_DriverCommon.m_InitAddress = layout.m_TopAddress + 0x200;
        return layout;
    }

    const TestSupport::TestDriverLayout Layout = MakeLayout();

    // Closes the stream and extends the image over the pointer area in front of init.
    DriverImageBuilder Ended(DriverImageBuilder inBuilder)
    {
        // The builder is taken by value, so the caller's copy stays open. The zeros end just below
        // init, which fills the image up to that address; without them the pointer area would lie
        // outside the image and the driver would be refused.
        const unsigned short init = Layout.m_DriverCommon.m_InitAddress;
        inBuilder.End().Poke(static_cast<unsigned short>(init - DriverInfo::PointerAreaSize), Bytes(DriverInfo::PointerAreaSize, 0));
        return inBuilder;
    }
    const TestSupport::TestDriverLayout FullLayout = TestSupport::MakeTestDriverLayout();

    // Every required block of the test layout except those a test adds itself.
    enum Skip : unsigned int
    {
        SkipNone = 0,
        SkipDescriptor = 1,
        SkipDriverCommon = 2,
        SkipTables = 4,
    };

    DriverImageBuilder RequiredBlocks(unsigned int inSkip = SkipNone)
    {
        DriverImageBuilder builder(Layout.m_TopAddress);
        if ((inSkip & SkipDescriptor) == 0)
            builder.AddDescriptor(Layout.m_Descriptor);
        if ((inSkip & SkipDriverCommon) == 0)
            builder.AddDriverCommon(Layout.m_DriverCommon);
        if ((inSkip & SkipTables) == 0)
            builder.AddTableDefinitions(Layout.m_Tables);
        // These two blocks have no skip flag. A test that needs other music data builds its own
        // chain instead of calling this helper.
        builder.AddInstrumentDescriptor(Layout.m_InstrumentTexts).AddMusicData(Layout.m_MusicData);
        return builder;
    }

    // Filters by type and keeps the order of the remaining tables, for cases where a required kind
    // of table is absent.
    std::vector<DriverInfo::TableDefinition> TablesWithout(DriverInfo::TableDefinition::TableType inType)
    {
        std::vector<DriverInfo::TableDefinition> tables;
        for (const DriverInfo::TableDefinition& table : Layout.m_Tables)
        {
            if (table.m_Type != inType)
                tables.push_back(table);
        }
        return tables;
    }
}

TEST(DriverInfo, CompleteDriverParsesEveryRecord)
{
    // Uses the full layout, whose init address is 0x1400. The other fields match the shared
    // layout, which is why the tables and texts below can be compared with it.
    Parsed parsed = Parse(TestSupport::BuildTestDriver(FullLayout));
    const DriverInfo& info = *parsed.m_Info;
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info.GetTopAddress(), 0x1000);
    ASSERT_NE(info.GetDriverArchitecture(), nullptr);

    EXPECT_EQ(info.GetDescriptor().m_DriverName, "test driver");
    EXPECT_EQ(info.GetDescriptor().m_DriverVersionMajor, 11);
    EXPECT_EQ(info.GetDescriptor().m_DriverCodeTop, 0x1400);
    EXPECT_EQ(info.GetDriverCommon().m_InitAddress, 0x1400);
    EXPECT_EQ(info.GetDriverCommon().m_UpdateAddress, 0x1406);
    EXPECT_EQ(info.GetDriverCommon().m_SequenceIndexAddress, 0x150C);
    // Each track variable takes one byte for each of three tracks, so variable 7 starts 7 * 3 = 21
    // bytes after variable 0.
    EXPECT_EQ(info.GetDriverCommon().m_TrackVariableAddresses[7], 0x1510 + 21);
    EXPECT_EQ(info.GetMusicData().m_TrackCount, 3);
    EXPECT_EQ(info.GetMusicData().m_SequenceCount, 32);
    EXPECT_EQ(info.GetMusicData().m_Sequence00Address, 0x2800);
    EXPECT_EQ(info.GetInstrumentDescriptorTexts(), Layout.m_InstrumentTexts);

    const auto& tables = info.GetTableDefinitions();
    ASSERT_EQ(tables.size(), Layout.m_Tables.size());
    for (size_t i = 0; i < tables.size(); ++i)
    {
        EXPECT_EQ(tables[i].m_Name, Layout.m_Tables[i].m_Name);
        EXPECT_EQ(tables[i].m_Type, Layout.m_Tables[i].m_Type);
        // The test layout numbers its tables in list order, so the index doubles as the expected
        // ID.
        EXPECT_EQ(tables[i].m_ID, i);
        EXPECT_EQ(tables[i].m_DataLayout, DriverInfo::TableDefinition::ColumnMajor);
        EXPECT_EQ(tables[i].m_Address, Layout.m_Tables[i].m_Address);
        EXPECT_EQ(tables[i].m_ColumnCount, Layout.m_Tables[i].m_ColumnCount);
        EXPECT_EQ(tables[i].m_RowCount, Layout.m_Tables[i].m_RowCount);
        EXPECT_EQ(tables[i].m_VisibleRowCount, 16);
    }
}

TEST(DriverInfo, ScreenCodedNamesReadAsLowerCase)
{
    DriverImageBuilder builder = RequiredBlocks(SkipDescriptor);
    // The name starts at the fourth byte and runs to the first zero. Screen codes 1 to 26 stand
    // for letters, so 0x11, the 17th, reads as q, while 0x20 and 0x31 remain a space and the digit
    // 1. The last two bytes are the major and minor version, 11 and 2.
    builder.AddBlock(DriverInfo::ID_Descriptor, { 0x00, 0x00, 0x14, 0x11, 0x05, 0x13, 0x14, 0x20, 0x31, 0x00, 0x00, 0x14, 0x00, 0x01, 0x0B, 0x02 });
    Parsed parsed = Parse(Ended(builder));
    ASSERT_TRUE(parsed.m_Info->IsValid());
    EXPECT_EQ(parsed.m_Info->GetDescriptor().m_DriverName, "qest 1");
    EXPECT_EQ(parsed.m_Info->GetDescriptor().m_DriverVersionMajor, 11);
    EXPECT_EQ(parsed.m_Info->GetDescriptor().m_DriverVersionMinor, 2);
}

TEST(DriverInfo, IdentifyingWordAloneGivesNoDriver)
{
    // The right identifying word is enough to record the top address, but with no blocks behind it
    // the driver stays invalid.
    Parsed endOnly = Parse(DriverImageBuilder(0x0800).End());
    EXPECT_FALSE(endOnly.m_Info->IsValid());
    EXPECT_EQ(endOnly.m_Info->GetTopAddress(), 0x0800);
    EXPECT_FALSE(endOnly.m_Info->HasParsedHeaderBlock(DriverInfo::ID_Descriptor));

    DriverImageBuilder wrongWord(0x0800);
    // Replaces the first two bytes of the image. A parser that finds another word there must stop
    // before the blocks: the top address stays 0 and the descriptor that follows is not read.
    wrongWord.Poke(0x0800, { 0x38, 0x13 });
    wrongWord.AddDescriptor(Layout.m_Descriptor).End();
    Parsed wrong = Parse(wrongWord);
    EXPECT_FALSE(wrong.m_Info->IsValid());
    EXPECT_EQ(wrong.m_Info->GetTopAddress(), 0);
    EXPECT_FALSE(wrong.m_Info->HasParsedHeaderBlock(DriverInfo::ID_Descriptor));
}

TEST(DriverInfo, ValidityOfBlockStreams)
{
    const Bytes common = TestSupport::EncodeDriverCommon(Layout.m_DriverCommon);
    // One byte too many. The driver common block has a fixed size of 40 bytes, and a declared size
    // of 41 or 39 must leave it unparsed.
    Bytes commonPlusOne = common;
    commonPlusOne.push_back(0);
    Bytes tablesWithoutEnd = TestSupport::EncodeTableDefinitions(Layout.m_Tables);
    // Drops the 0xFF that closes the table list.
    tablesWithoutEnd.pop_back();
    DriverInfo::Descriptor otherType = Layout.m_Descriptor;
    otherType.m_DriverType = 1;

    // Applies one change to a copy of the music data and builds the whole chain anew, since the
    // required-blocks helper would already have added the unchanged block. The parameter is a
    // plain function pointer, so the lambdas passed in cannot capture anything.
    const auto withMusicData = [](void (*inChange)(DriverInfo::MusicData&)) {
        DriverInfo::MusicData music = Layout.m_MusicData;
        inChange(music);
        return Ended(DriverImageBuilder().AddDescriptor(Layout.m_Descriptor).AddDriverCommon(Layout.m_DriverCommon).AddTableDefinitions(Layout.m_Tables).AddInstrumentDescriptor({}).AddMusicData(music));
    };
    // Ends the stream without adding a pointer area, so the image stops at the end mark and the
    // chosen init address decides whether the area falls inside it.
    const auto withInit = [](unsigned short inInitAddress) {
        DriverInfo::DriverCommon common = Layout.m_DriverCommon;
        common.m_InitAddress = inInitAddress;
        return RequiredBlocks(SkipDriverCommon).AddDriverCommon(common).End();
    };
    // Init routines whose pointer area follows the stream's end mark at once, or takes its last byte.
    const unsigned short streamEnd = Ended(RequiredBlocks()).GetStreamEndAddress();
    // Changing the init address does not alter the stream's length, so the end measured above
    // still holds here. The zeros run from the end mark up to init. An area starting one byte
    // earlier takes in the end mark itself, and then one zero fewer is needed.
    const auto withPointersAt = [&](unsigned short inPointerArea) {
        const unsigned short init = static_cast<unsigned short>(inPointerArea + DriverInfo::PointerAreaSize);
        return withInit(init).Poke(streamEnd, Bytes(init - streamEnd, 0));
    };
    // Finds the table by name. The name has to match one in the layout, or the driver is built
    // unchanged and the case checks nothing.
    const auto withTable = [](const char* inName, void (*inChange)(DriverInfo::TableDefinition&)) {
        std::vector<DriverInfo::TableDefinition> tables = Layout.m_Tables;
        for (DriverInfo::TableDefinition& table : tables)
        {
            if (table.m_Name == inName)
                inChange(table);
        }
        return Ended(RequiredBlocks(SkipTables).AddTableDefinitions(tables));
    };
    // The last table moved to the top of memory, above a driver without sequences, whose slots
    // would otherwise have to come after it.
    const auto withTableAtTheTop = [](unsigned short inRowCount) {
        // From 0xFF00 there are 0x100 bytes left in memory. A table of 0x80 rows fits exactly, and
        // one row more would run past 0xFFFF.
        std::vector<DriverInfo::TableDefinition> tables = Layout.m_Tables;
        tables.back().m_Address = 0xFF00;
        tables.back().m_RowCount = inRowCount;
        DriverInfo::MusicData music = Layout.m_MusicData;
        music.m_SequenceCount = 0;
        return Ended(DriverImageBuilder().AddDescriptor(Layout.m_Descriptor).AddDriverCommon(Layout.m_DriverCommon).AddTableDefinitions(tables).AddInstrumentDescriptor({}).AddMusicData(music));
    };

    struct Case
    {
        const char* m_Name;
        DriverImageBuilder m_Builder;
        bool m_IsValid;
    };
    // Ranges are checked to the byte. A sequence slot of 0x100 bytes at 0xFF00 would take in
    // 0xFFFF and is refused, while at 0xFEFF it ends at 0xFFFE and passes. The 32 low sequence
    // pointers at 0x1600 end at 0x161F, so the high ones may start at 0x1620 but not at 0x161F.
    // Three order list slots from 0x2500 end at 0x27FF, just under the first sequence at 0x2800. A
    // table without rows occupies no bytes and so cannot collide.
    const Case cases[] = {
        { "all required blocks", Ended(RequiredBlocks()), true },
        { "blocks in another order", Ended(DriverImageBuilder().AddMusicData(Layout.m_MusicData).AddInstrumentDescriptor({}).AddTableDefinitions(Layout.m_Tables).AddDriverCommon(Layout.m_DriverCommon).AddDescriptor(Layout.m_Descriptor)), true },
        { "driver common of 40 bytes", Ended(RequiredBlocks(SkipDriverCommon).AddBlock(DriverInfo::ID_DriverCommon, common)), true },
        { "driver common declared 41 bytes", Ended(RequiredBlocks(SkipDriverCommon).AddBlock(DriverInfo::ID_DriverCommon, commonPlusOne)), false },
        { "driver common declared 39 bytes", Ended(RequiredBlocks(SkipDriverCommon).AddBlock(DriverInfo::ID_DriverCommon, 39, common)), false },
        { "table list without closing byte", Ended(RequiredBlocks(SkipTables).AddBlock(DriverInfo::ID_DriverTables, tablesWithoutEnd)), false },
        { "no commands table", Ended(RequiredBlocks(SkipTables).AddTableDefinitions(TablesWithout(DriverInfo::TableDefinition::Commands))), false },
        { "no instruments table", Ended(RequiredBlocks(SkipTables).AddTableDefinitions(TablesWithout(DriverInfo::TableDefinition::Instruments))), false },
        { "descriptor missing", Ended(RequiredBlocks(SkipDescriptor)), false },
        { "complete block repeated", Ended(RequiredBlocks().AddMusicData(Layout.m_MusicData)), false },
        { "unknown empty block", Ended(RequiredBlocks().AddBlock(12, {})), true },
        { "unknown block with content", Ended(RequiredBlocks().AddBlock(12, { 1, 2, 3 })), true },
        { "driver type other than 0", Ended(RequiredBlocks(SkipDescriptor).AddDescriptor(otherType)), false },
        { "no end block", RequiredBlocks(), false },
        { "block reaching past the image", RequiredBlocks().AddRaw({ 12, 200, 1, 2 }), false },
        { "size byte past the image", RequiredBlocks().AddRaw({ 12 }), false },
        { "table reaching past memory", withTableAtTheTop(0x81), false },
        { "table ending at the top of memory", withTableAtTheTop(0x80), true },
        { "sequence slots of 254 bytes", withMusicData([](DriverInfo::MusicData& m) { m.m_SequenceSize = 254; }), false },
        { "order list slots of 255 bytes", withMusicData([](DriverInfo::MusicData& m) { m.m_OrderListSize = 255; }), true },
        { "order list slots of 254 bytes", withMusicData([](DriverInfo::MusicData& m) { m.m_OrderListSize = 254; }), false },
        { "sequence slots reaching $FFFF", withMusicData([](DriverInfo::MusicData& m) { m.m_Sequence00Address = 0xFF00; m.m_SequenceCount = 1; }), false },
        { "sequence slots ending below $FFFF", withMusicData([](DriverInfo::MusicData& m) { m.m_Sequence00Address = 0xFEFF; m.m_SequenceCount = 1; }), true },
        { "order list slots past memory", withMusicData([](DriverInfo::MusicData& m) { m.m_OrderListTrack1Address = 0xFE00; }), false },
        { "sequence pointers past memory", withMusicData([](DriverInfo::MusicData& m) { m.m_SequencePointersHighAddress = 0xFFF0; }), false },
        { "sequences below the top", withMusicData([](DriverInfo::MusicData& m) { m.m_Sequence00Address = 0x0F00; }), false },
        { "init pointers below the top", withInit(Layout.m_TopAddress + 4), false },
        { "init pointers past the image", withInit(0x1400), false },
        // Areas that share bytes with the description, the code or one another would be
        // overwritten when the music data is packed, or when a song file is saved.
        { "init pointers right behind the end mark", withPointersAt(streamEnd), true },
        { "init pointers over the end mark", withPointersAt(static_cast<unsigned short>(streamEnd - 1)), false },
        { "order list slots over the descriptor blocks", withMusicData([](DriverInfo::MusicData& m) { m.m_OrderListTrack1Address = 0x1010; }), false },
        { "order list slots below the top", withMusicData([](DriverInfo::MusicData& m) { m.m_OrderListTrack1Address = 0x0F00; }), false },
        { "order list slots over a table", withMusicData([](DriverInfo::MusicData& m) { m.m_OrderListTrack1Address = 0x2300; }), false },
        { "order list slots right below the sequences", withMusicData([](DriverInfo::MusicData& m) { m.m_OrderListTrack1Address = 0x2500; }), true },
        { "order list pointers below the top", withMusicData([](DriverInfo::MusicData& m) { m.m_OrderListPointersLowAddress = 0x0FFE; }), false },
        { "sequence pointer tables sharing a byte", withMusicData([](DriverInfo::MusicData& m) { m.m_SequencePointersHighAddress = 0x1600 + 31; }), false },
        { "sequence pointer tables side by side", withMusicData([](DriverInfo::MusicData& m) { m.m_SequencePointersHighAddress = 0x1600 + 32; }), true },
        { "sequence slots over the order lists", withMusicData([](DriverInfo::MusicData& m) { m.m_Sequence00Address = 0x27FF; }), false },
        { "sequence slots below a table", withMusicData([](DriverInfo::MusicData& m) { m.m_Sequence00Address = 0x1300; m.m_SequenceCount = 1; }), false },
        { "table over the driver code", withTable("HR", [](DriverInfo::TableDefinition& t) { t.m_Address = 0x14FF; }), false },
        { "table right behind the driver code", withTable("HR", [](DriverInfo::TableDefinition& t) { t.m_Address = 0x1500; }), true },
        { "two tables sharing a byte", withTable("Wave", [](DriverInfo::TableDefinition& t) { t.m_Address = 0x1801; }), false },
        { "table over the descriptor blocks", withTable("Init", [](DriverInfo::TableDefinition& t) { t.m_Address = 0x1000; }), false },
        { "table without rows anywhere", withTable("Init", [](DriverInfo::TableDefinition& t) { t.m_Address = 0x1000; t.m_RowCount = 0; }), true },
    };
    // The image bytes say little in a failure message, so the case name is printed with it.
    for (const Case& c : cases)
        EXPECT_EQ(IsValid(c.m_Builder), c.m_IsValid) << c.m_Name;
}

TEST(DriverInfo, UnknownBlocksCountOnlyWhenEmpty)
{
    // The enum has no name for block 12 here, so the number is cast to ask whether it was parsed.
    const auto unknown = static_cast<DriverInfo::HeaderBlockID>(12);
    Parsed empty = Parse(Ended(RequiredBlocks().AddBlock(12, {})));
    EXPECT_TRUE(empty.m_Info->HasParsedHeaderBlock(unknown));
    Parsed withContent = Parse(Ended(RequiredBlocks().AddBlock(12, { 1, 2, 3 })));
    EXPECT_FALSE(withContent.m_Info->HasParsedHeaderBlock(unknown));

    // An unknown block that was parsed completely may not come again; an incomplete one may.
    EXPECT_FALSE(IsValid(Ended(RequiredBlocks().AddBlock(12, {}).AddBlock(12, {}))));
    // With content the block was never marked as parsed, so the second one does not count as a
    // repeat.
    EXPECT_TRUE(IsValid(Ended(RequiredBlocks().AddBlock(12, { 1 }).AddBlock(12, { 1 }))));
}

// The block of extra command types holds a count byte and then that many type bytes; one that
// is cut short or too long is left unparsed and gives no types, but leaves the driver valid.
TEST(DriverInfo, ExtraCommandTypesBlock)
{
    struct Case
    {
        const char* m_Name;
        DriverImageBuilder m_Builder;
        bool m_Parsed;
        std::vector<unsigned char> m_Types;
    };
    // The builder takes the block ID as a byte, whereas the query further down takes the enum
    // value.
    const unsigned char id = DriverInfo::ID_SupportedExtraCommandTypes;
    const Case cases[] = {
        { "absent", Ended(RequiredBlocks()), false, {} },
        { "one type", Ended(RequiredBlocks().AddBlock(id, { 1, 254 })), true, { 254 } },
        { "three types in stream order", Ended(RequiredBlocks().AddBlock(id, { 3, 254, 4, 253 })), true, { 254, 4, 253 } },
        { "count 0", Ended(RequiredBlocks().AddBlock(id, { 0 })), true, {} },
        { "empty block: no count", Ended(RequiredBlocks().AddBlock(id, {})), false, {} },
        { "fewer types than counted", Ended(RequiredBlocks().AddBlock(id, { 2, 254 })), false, {} },
        { "more bytes than counted", Ended(RequiredBlocks().AddBlock(id, { 1, 254, 4 })), false, {} },
        { "malformed, then well formed", Ended(RequiredBlocks().AddBlock(id, { 2, 1 }).AddBlock(id, { 1, 254 })), true, { 254 } },
    };
    for (const Case& c : cases)
    {
        const Parsed parsed = Parse(c.m_Builder);
        EXPECT_TRUE(parsed.m_Info->IsValid()) << c.m_Name;
        // A missing and a malformed block both give an empty list, and so does a count of 0. This
        // flag is what tells the last apart: { 0 } counts as parsed, an empty block does not.
        EXPECT_EQ(parsed.m_Info->HasParsedHeaderBlock(DriverInfo::ID_SupportedExtraCommandTypes), c.m_Parsed) << c.m_Name;
        // Can be called without the block having been parsed, unlike the getters of the required
        // blocks, which assert.
        EXPECT_EQ(parsed.m_Info->GetExtraCommandTypes(), c.m_Types) << c.m_Name;
    }

    // A complete block may not come again, like every other block.
    EXPECT_FALSE(IsValid(Ended(RequiredBlocks().AddBlock(id, { 1, 254 }).AddBlock(id, { 1, 254 }))));
}

TEST(DriverInfo, SecondDescriptorReplacesOnlyAnIncompleteFirst)
{
    DriverInfo::Descriptor first = Layout.m_Descriptor;
    first.m_DriverName = "first";
    Bytes firstTooLong = TestSupport::EncodeDescriptor(first);
    // The content is a full descriptor, but the extra byte means the block is longer than what was
    // read from it, so it counts as incomplete and a second one is allowed.
    firstTooLong.push_back(0);
    DriverInfo::Descriptor second = Layout.m_Descriptor;
    second.m_DriverName = "second";
    second.m_DriverVersionMinor = 7;

    Parsed replaced = Parse(Ended(RequiredBlocks(SkipDescriptor).AddBlock(DriverInfo::ID_Descriptor, firstTooLong).AddDescriptor(second)));
    ASSERT_TRUE(replaced.m_Info->IsValid());
    EXPECT_EQ(replaced.m_Info->GetDescriptor().m_DriverName, "second");
    // The minor version differs from the first descriptor's, which shows that the fields after the
    // name were replaced as well.
    EXPECT_EQ(replaced.m_Info->GetDescriptor().m_DriverVersionMinor, 7);

    // Here the first descriptor is complete, so the second is a repeat and the driver is refused.
    EXPECT_FALSE(IsValid(Ended(RequiredBlocks(SkipDescriptor).AddDescriptor(first).AddDescriptor(second))));

    // A later descriptor of another type takes the architecture away again.
    DriverInfo::Descriptor otherType = second;
    // The incomplete first descriptor carries type 0, which has an architecture. Type 3 has none,
    // so nothing from the first may linger.
    otherType.m_DriverType = 3;
    EXPECT_FALSE(IsValid(Ended(RequiredBlocks(SkipDescriptor).AddBlock(DriverInfo::ID_Descriptor, firstTooLong).AddDescriptor(otherType))));
}

TEST(DriverInfo, TableLayoutBytesAndPropertyBits)
{
    Bytes tables = TestSupport::EncodeTableDefinitions(Layout.m_Tables);
    // Removes the closing 0xFF so that the new record joins the list; the inserted bytes end with
    // a new one.
    tables.pop_back();
    // A generic table "x" in the free bytes behind "Init": layout byte 2, both property bits
    // plus an ignored one, rule IDs 1 2 3.
    tables.insert(tables.end(), { 0x00, 0x20, 0x08, 0x18, 0x00, 0x02, 0x07, 0x01, 0x02, 0x03, 0x20, 0x24, 0x04, 0x00, 0x10, 0x00, 0x08, 0xFF });

    Parsed parsed = Parse(Ended(RequiredBlocks(SkipTables).AddBlock(DriverInfo::ID_DriverTables, tables)));
    ASSERT_TRUE(parsed.m_Info->IsValid());
    const DriverInfo::TableDefinition& table = parsed.m_Info->GetTableDefinitions().back();
    EXPECT_EQ(table.m_Name, "x");
    EXPECT_EQ(table.m_ID, 0x20);
    EXPECT_EQ(table.m_TextFieldSize, 8);
    // Layout byte 2 selects row-major storage; the tables of the test layout are column-major.
    EXPECT_EQ(table.m_DataLayout, DriverInfo::TableDefinition::RowMajor);
    EXPECT_TRUE(table.m_EnableInsertDelete);
    EXPECT_TRUE(table.m_LayoutVertically);
    EXPECT_EQ(table.m_InsertDeleteRuleID, 1);
    EXPECT_EQ(table.m_ActionRuleID, 2);
    EXPECT_EQ(table.m_ColorRuleID, 3);
    // Words are stored low byte first, so 0x20, 0x24 gives 0x2420. The 4 * 16 = 64 cells end at
    // 0x245F, below the order lists, and the driver stays valid.
    EXPECT_EQ(table.m_Address, 0x2420);
    EXPECT_EQ(table.m_ColumnCount, 4);
    EXPECT_EQ(table.m_RowCount, 16);
    EXPECT_EQ(table.m_VisibleRowCount, 8);
}

TEST(DriverInfo, RuleBlocksGiveListsInStreamOrder)
{
    // Colour rules take 4 bytes, insert/delete rules 5 and action rules 7. In these three blocks
    // 0xFF closes a list and 0xFE closes the block. The instrument data block instead starts with
    // a count, here 1, followed by ten bytes for each description.
    Parsed parsed = Parse(Ended(RequiredBlocks()
                              .AddBlock(DriverInfo::ID_TableColorRules, { 0x01, 0x02, 0x03, 0x04, 0xFF, 0x05, 0x06, 0x07, 0x08, 0xFF, 0xFE })
                              .AddBlock(DriverInfo::ID_TableInsDelRules, { 0x01, 0x02, 0x03, 0x04, 0x05, 0x11, 0x12, 0x13, 0x14, 0x15, 0xFF, 0x21, 0x22, 0x23, 0x24, 0x25, 0xFE })
                              .AddBlock(DriverInfo::ID_TableActionRules, { 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFF, 0xFE })
                              .AddBlock(DriverInfo::ID_DriverInstrumentDataDescriptor, { 0x01, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 })));
    const DriverInfo& info = *parsed.m_Info;
    ASSERT_TRUE(info.IsValid());
    for (auto id : { DriverInfo::ID_TableColorRules, DriverInfo::ID_TableInsDelRules, DriverInfo::ID_TableActionRules, DriverInfo::ID_DriverInstrumentDataDescriptor })
        EXPECT_TRUE(info.HasParsedHeaderBlock(id)) << int(id);

    ASSERT_EQ(info.GetTableColorRules().size(), 2u);
    // The first 0xFF comes after four bytes, which makes one rule; the next four bytes go into a
    // second list.
    ASSERT_EQ(info.GetTableColorRules()[0].size(), 1u);
    EXPECT_EQ(info.GetTableColorRules()[1][0].m_Data, (std::array<unsigned char, 4> { 5, 6, 7, 8 }));

    // The list being built when $FE arrives is dropped.
    ASSERT_EQ(info.GetTableInsertDeleteRules().size(), 1u);
    // Ten bytes before the 0xFF make two rules of five. The rule starting with 0x21 is followed by
    // 0xFE instead, so its list never arrives.
    ASSERT_EQ(info.GetTableInsertDeleteRules()[0].size(), 2u);
    const DriverInfo::TableInsertDeleteRule& rule = info.GetTableInsertDeleteRules()[0][1];
    EXPECT_EQ(rule.m_TargetTableID, 0x11);
    EXPECT_EQ(rule.m_TargetCellIndex, 0x12);
    EXPECT_EQ(rule.m_EvaluationCellIndex, 0x13);
    EXPECT_EQ(rule.m_EvaluationMask, 0x14);
    EXPECT_EQ(rule.m_EvaluationValue, 0x15);

    ASSERT_EQ(info.GetTableActionRules().size(), 2u);
    // The block opens with 0xFF, which closes a list that has no rules yet. The empty list is
    // kept, because rule IDs would otherwise shift.
    EXPECT_TRUE(info.GetTableActionRules()[0].empty());
    EXPECT_EQ(info.GetTableActionRules()[1][0].m_Data[6], 7);

    ASSERT_EQ(info.GetInstrumentDataPointerDescriptions().size(), 1u);
    EXPECT_EQ(info.GetInstrumentDataPointerDescriptions()[0].m_Data[9], 9);
}

TEST(DriverInfo, TextsReachingTheImageBottomLeaveTheDriverInvalid)
{
    // Nothing after the name but the end mark and the pointer area right behind it, which holds
    // no zero byte: the text runs to the image's bottom.
    const auto unterminated = [](unsigned short inInitAddress) {
        DriverInfo::DriverCommon common = Layout.m_DriverCommon;
        common.m_InitAddress = inInitAddress;
        DriverImageBuilder builder = RequiredBlocks(SkipDescriptor | SkipDriverCommon);
        builder.AddDriverCommon(common).AddBlock(DriverInfo::ID_Descriptor, { 0x00, 0x00, 0x14, 0x01, 0x02, 0x03 }).End();
        return builder.AddRaw(Bytes(DriverInfo::PointerAreaSize, 0x01));
    };
    // Built twice: the first pass, with init 0, serves to find the end address, and the second
    // puts that address into the driver common block. The address takes the same two bytes either
    // way, so the end does not move.
    EXPECT_FALSE(IsValid(unterminated(unterminated(0).GetStreamEndAddress())));

    // A text that crosses its block's end but is terminated further on only leaves its block
    // incomplete, so a later descriptor may still replace it.
    DriverImageBuilder crossing = RequiredBlocks(SkipDescriptor);
    // The text runs on into the next block and stops at the latest at that descriptor's type byte,
    // which is 0. The next block is still read from the declared end of this one, or the second
    // descriptor would not be found.
    crossing.AddBlock(DriverInfo::ID_Descriptor, { 0x00, 0x00, 0x14, 0x01 }).AddDescriptor(Layout.m_Descriptor);
    Parsed parsed = Parse(Ended(crossing));
    ASSERT_TRUE(parsed.m_Info->IsValid());
    EXPECT_EQ(parsed.m_Info->GetDescriptor().m_DriverName, "test driver");
}

TEST(DriverInfoDeathTest, GettersRequireTheirBlocks)
{
    // Nothing has been parsed, so each getter must stop at its own condition; callers are expected
    // to check IsValid first.
    DriverInfo info;
    EXPECT_DEATH(info.GetDescriptor(), "HasParsedHeaderBlock\\(ID_Descriptor\\)");
    EXPECT_DEATH(info.GetDriverCommon(), "HasParsedHeaderBlock\\(ID_DriverCommon\\)");
    EXPECT_DEATH(info.GetMusicData(), "HasParsedHeaderBlock\\(ID_MusicData\\)");
    EXPECT_DEATH(info.GetTableDefinitions(), "HasParsedHeaderBlock\\(ID_DriverTables\\)");
    EXPECT_DEATH(info.GetDriverArchitecture(), "m_DriverArchitecture != nullptr");

    Parsed parsed = Parse(TestSupport::BuildTestDriver(FullLayout));
    // An info object that already holds a valid driver may not be parsed into again; a new file
    // needs a new object.
    EXPECT_DEATH(parsed.m_Info->Parse(*parsed.m_File), "!m_IsValid");
}

TEST(DriverInfo, DamagedImagesNeverCrashTheParse)
{
    const Bytes prg = TestSupport::BuildTestDriver(FullLayout).BuildPRG();
    // Offset of the stream's end within the PRG bytes, where the two-byte load address comes
    // first. The measuring image has another init address but the same blocks, so the length
    // carries over.
    const unsigned int streamEnd = Ended(RequiredBlocks()).GetStreamEndAddress() - Layout.m_TopAddress + 2;
    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::mt19937 random(20261222);

    for (int round = 0; round < 1500; ++round)
    {
        Bytes damaged = prg;
        // Every third round cuts the image short, 500 in all; the other 1000 overwrite bytes.
        const bool truncate = round % 3 == 0;
        if (truncate)
        {
            // Cut inside the descriptor stream: never a valid driver.
            damaged.resize(4 + random() % (streamEnd - 5));
        }
        else
        {
            // One to eight writes at offsets 2 to streamEnd - 1, so the load address is spared. A
            // write may hit the same offset again or happen to store the value already there,
            // which is why a valid result is possible.
            const int mutations = 1 + random() % 8;
            for (int i = 0; i < mutations; ++i)
                damaged[2 + random() % (streamEnd - 2)] = static_cast<unsigned char>(random());
        }

        auto file = Utility::C64File::CreateFromPRGData(damaged.data(), static_cast<unsigned int>(damaged.size()));
        ASSERT_NE(file, nullptr);
        DriverInfo info;
        info.Parse(*file);
        if (truncate)
        {
            EXPECT_FALSE(info.IsValid()) << "cut at " << damaged.size();
            continue;
        }
        // Rejection is a correct outcome for overwritten bytes, so those rounds end here.
        if (!info.IsValid())
            continue;
        // Whatever survives the damage must still be a complete description.
        EXPECT_NE(info.GetDriverArchitecture(), nullptr);
        EXPECT_FALSE(info.GetTableDefinitions().empty());
        // The two getter calls that follow are checks as well: they assert that their blocks were
        // parsed, and the process would abort if a driver were called valid without them.
        EXPECT_EQ(info.GetDescriptor().m_DriverType, 0);
        (void)info.GetDriverCommon();
        (void)info.GetMusicData();
    }
}
