/*
 * Checks the emulated 64 KB memory: its initial state, byte order, block copies, and the
 * conditions under which access stops the program. A shared fixture builds the memory on a test
 * platform for each test. Reads and writes need the lock, so the tests take it around their
 * accesses, while clearing works without it. The death tests first leave the lock out, then hold
 * it and step outside the valid range.
 */
#include <gtest/gtest.h>

#include "runtime/emulation/cpumemory.h"
#include "support/test_platform.h"

#include <vector>

namespace
{
    class CPUMemoryTest : public testing::Test
    {
    protected:
        // Must be declared before the memory, which receives its address: members are constructed
        // in this order and destroyed in reverse, so the platform outlives the memory.
        TestSupport::TestPlatform m_Platform;
        Emulation::CPUMemory m_Memory { 0x10000, &m_Platform };
    };

    using CPUMemoryDeathTest = CPUMemoryTest;
}

TEST_F(CPUMemoryTest, StartsUnlockedAndZeroEverywhere)
{
    EXPECT_EQ(m_Platform.GetCreatedMutexCount(), 1);
    EXPECT_FALSE(m_Memory.IsLocked());

    m_Memory.Lock();
    // Filled with 0xAA so that a read which copied too little would not pass as zeros.
    std::vector<unsigned char> all(0x10000, 0xAA);
    m_Memory.GetData(0, all.data(), 0x10000);
    EXPECT_EQ(all, std::vector<unsigned char>(0x10000, 0));
    m_Memory.Unlock();
}

TEST_F(CPUMemoryTest, LockFlagFollowsLockAndUnlock)
{
    m_Memory.Lock();
    EXPECT_TRUE(m_Memory.IsLocked());
    m_Memory.Unlock();
    EXPECT_FALSE(m_Memory.IsLocked());
    m_Memory.Lock();
    EXPECT_TRUE(m_Memory.IsLocked());
    m_Memory.Unlock();
}

TEST_F(CPUMemoryTest, WordsAreLittleEndianUpToTheLastTwoBytes)
{
    m_Memory.Lock();
    m_Memory[0x1000] = 0x34;
    m_Memory[0x1001] = 0x12;
    m_Memory[0xFFFE] = 0xCD;
    m_Memory[0xFFFF] = 0xAB;
    EXPECT_EQ(m_Memory.GetWord(0x1000), 0x1234);
    EXPECT_EQ(m_Memory.GetWord(0xFFFE), 0xABCD);
    EXPECT_EQ(m_Memory.GetByte(0x1001), 0x12);
    // Reads through the const interface must agree with those made on the memory object itself.
    const Emulation::IMemoryRandomReadAccess& reader = m_Memory;
    EXPECT_EQ(reader[0xFFFF], 0xAB);
    EXPECT_EQ(reader.GetWord(0x1000), 0x1234);
    m_Memory.Unlock();
}

TEST_F(CPUMemoryTest, SetDataAndGetDataCopyInAddressOrder)
{
    const unsigned char bytes[] = { 1, 2, 3, 4 };
    m_Memory.Lock();
    // Four bytes from 0xFFFC end exactly at 0x10000, the longest range that still fits from there.
    m_Memory.SetData(0xFFFC, bytes, 4);
    unsigned char back[4] = {};
    m_Memory.GetData(0xFFFC, back, 4);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 4), std::vector<unsigned char>(bytes, bytes + 4));
    EXPECT_EQ(m_Memory.GetByte(0xFFFF), 4);

    // A zero count at the last address is accepted and changes nothing.
    m_Memory.SetData(0xFFFF, bytes, 0);
    EXPECT_EQ(m_Memory.GetByte(0xFFFF), 4);
    m_Memory.Unlock();
}

TEST_F(CPUMemoryTest, ClearWorksUnlocked)
{
    m_Memory.Lock();
    m_Memory[0x2000] = 0x55;
    m_Memory.Unlock();

    m_Memory.Clear();

    // The lock is taken again for the check, because GetByte needs it even though Clear does not.
    m_Memory.Lock();
    EXPECT_EQ(m_Memory.GetByte(0x2000), 0);
    m_Memory.Unlock();
}

TEST_F(CPUMemoryDeathTest, AccessWithoutTheLockStops)
{
    const unsigned char byte = 0;
    unsigned char out = 0;
    EXPECT_DEATH(m_Memory.GetByte(0), "m_IsLocked");
    EXPECT_DEATH(m_Memory.GetWord(0), "m_IsLocked");
    EXPECT_DEATH(m_Memory.GetData(0, &out, 1), "m_IsLocked");
    EXPECT_DEATH(m_Memory.SetData(0, &byte, 1), "m_IsLocked");
    EXPECT_DEATH(m_Memory[0] = 1, "m_IsLocked");

    // Having been locked once is not enough: access stops again as soon as the lock is released.
    m_Memory.Lock();
    m_Memory.Unlock();
    EXPECT_DEATH(m_Memory.GetByte(0), "m_IsLocked");
}

TEST_F(CPUMemoryDeathTest, RangesOutsideTheImageStop)
{
    const unsigned char bytes[2] = {};
    unsigned char out[2] = {};
    // Held throughout so that the lock check cannot be what ends the calls below.
    m_Memory.Lock();
    // The address itself is inside, but the high byte would lie at 0x10000. The last valid word
    // address is 0xFFFE.
    EXPECT_DEATH(m_Memory.GetWord(0xFFFF), "nAddress < m_nSize - 1");
    EXPECT_DEATH(m_Memory.GetByte(0x10000), "nAddress < m_nSize");
    EXPECT_DEATH(m_Memory.SetData(0xFFFF, bytes, 2), "IsRangeInside");
    EXPECT_DEATH(m_Memory.GetData(0xFFFF, out, 2), "IsRangeInside");
    // The huge count has to be refused before copying starts, since the target holds two bytes.
    EXPECT_DEATH(m_Memory.GetData(0, out, 0xFFFFFFFFu), "IsRangeInside");
    // The index is signed, so the lower bound needs its own check.
    EXPECT_DEATH(m_Memory[-1], "inAddress >= 0");
    EXPECT_DEATH(m_Memory[0x10000], "inAddress < static_cast<int>\\(m_nSize\\)");
    // The range is valid here, which leaves the null source with a nonzero count as the reason to
    // stop.
    EXPECT_DEATH(m_Memory.SetData(0, nullptr, 1), "pSourceBuffer != nullptr");
    m_Memory.Unlock();
}
