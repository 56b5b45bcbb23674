/*
 * Checks what the driver architecture writes into emulated memory: the short patterns for an empty
 * sequence and an empty order list, and the per-track playback state taken from play markers. The
 * marker test first parses a built driver image, because the architecture object and the table
 * addresses both come from the parsed info. Writes are made between Lock and Unlock, and the
 * results are read back afterwards.
 */
#include <gtest/gtest.h>

#include "runtime/editor/driver/driver_architecture_quenmar.h"
#include "runtime/editor/driver/driver_state.h"
#include "support/driver_image_builder.h"
#include "support/test_memory.h"
#include "utils/c64file.h"

using TestSupport::Bytes;

TEST(DriverArchitectureQuenmar, EmptyPatternsTouchOnlyTheirThreeBytes)
{
    struct Case
    {
        // Both writers share this signature, so a member pointer lets one loop body run either of
        // them.
        void (Editor::DriverArchitectureQuenmar::*m_Write)(Emulation::CPUMemory*, unsigned short);
        Bytes m_Pattern;
    };
    const Case cases[] = {
        { &Editor::DriverArchitectureQuenmar::SetEmptySequence, { 0x80, 0x00, 0x7F } },
        { &Editor::DriverArchitectureQuenmar::SetEmptyOrderList, { 0xA0, 0x00, 0xFF } },
    };
    for (const Case& c : cases)
    {
        TestSupport::TestMemory memory;
        // Five filler bytes from 0x30FF to 0x3103 surround the three-byte target at 0x3100; the
        // first and last must still be 0x55 afterwards.
        memory.Write(0x30FF, Bytes(5, 0x55));
        Editor::DriverArchitectureQuenmar architecture;
        memory->Lock();
        (architecture.*c.m_Write)(memory.Get(), 0x3100);
        memory->Unlock();
        EXPECT_EQ(memory.Read(0x30FF, 5), (Bytes { 0x55, c.m_Pattern[0], c.m_Pattern[1], c.m_Pattern[2], 0x55 }));
    }
}

TEST(DriverArchitectureQuenmarDeathTest, WritesNeedALockedImage)
{
    TestSupport::TestMemory memory;
    Editor::DriverArchitectureQuenmar architecture;
    EXPECT_DEATH(architecture.SetEmptySequence(memory.Get(), 0x3100), "inCPUMemory->IsLocked\\(\\)");
    EXPECT_DEATH(architecture.SetEmptyOrderList(nullptr, 0x3100), "inCPUMemory != nullptr");
}

TEST(DriverArchitectureQuenmar, PlaybackIndicesGoToThePerTrackTables)
{
    const TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
    auto file = TestSupport::BuildTestDriver(layout).BuildFile();
    Editor::DriverInfo info;
    info.Parse(*file);
    // Stops here on an invalid driver, since the getters used next assert that their blocks were
    // parsed.
    ASSERT_TRUE(info.IsValid());
    const Editor::DriverInfo::DriverCommon& common = info.GetDriverCommon();

    std::vector<Editor::IDriverArchitecture::PlayMarkerInfo> markers(3);
    for (unsigned int track = 0; track < 3; ++track)
    {
        // Gives every byte its own value, so a swapped track or byte shows up: track 1, byte 3
        // becomes 0x10 * 2 + 3 = 0x23.
        for (unsigned int i = 0; i < 8; ++i)
            markers[track].m_Bytes[i] = static_cast<unsigned char>(0x10 * (track + 1) + i);
    }
    markers[1].m_Bytes[6] = 0x86; // only this track's byte 6 has bit 7 set

    TestSupport::TestMemory memory;
    memory->Lock();
    info.GetDriverArchitecture()->PostInitSetPlaybackIndices(markers, *memory, info);
    memory->Unlock();

    struct Destination { unsigned short m_Table; unsigned int m_Byte; };
    const Destination destinations[] = {
        { common.m_OrderListIndexAddress, 0 }, { common.m_SequenceCursorAddress, 3 }, { common.m_TickCounterAddress, 5 },
        { common.m_SequenceIndexAddress, 1 }, { common.m_TrackVariableAddresses[0], 2 }, { common.m_TrackVariableAddresses[1], 4 },
        { common.m_TrackStateAddress, 7 },
    };
    // Each table holds one byte per track, in track order. Byte 3 of the markers, for instance,
    // must arrive at the sequence cursor table as 0x13, 0x23, 0x33.
    for (const Destination& d : destinations)
    {
        const Bytes expected { markers[0].m_Bytes[d.m_Byte], markers[1].m_Bytes[d.m_Byte], markers[2].m_Bytes[d.m_Byte] };
        EXPECT_EQ(memory.Read(d.m_Table, 3), expected) << "byte " << d.m_Byte;
    }
    // Byte 6 counts only with bit 7 set: 0x16 and 0x36 read back as 0, while 0x86 arrives whole.
    EXPECT_EQ(memory.Read(common.m_TrackVariableAddresses[2], 3), (Bytes { 0x00, 0x86, 0x00 }));

    // A marker list of another length than the track count writes nothing.
    TestSupport::TestMemory untouched;
    // Two markers now face a track count of three.
    markers.pop_back();
    untouched->Lock();
    info.GetDriverArchitecture()->PostInitSetPlaybackIndices(markers, *untouched, info);
    untouched->Unlock();
    // These 64 bytes cover the per-track tables, and fresh memory reads as zero, so a stray write
    // would show.
    EXPECT_EQ(untouched.Read(0x1500, 0x40), Bytes(0x40, 0));
}

TEST(DriverState, StartsStopped)
{
    EXPECT_EQ(Editor::DriverState().GetPlayState(), Editor::DriverState::PlayState::Stopped);
}
