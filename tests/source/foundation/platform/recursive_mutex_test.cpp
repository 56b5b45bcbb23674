#include <gtest/gtest.h>

#include "foundation/platform/linux/platform_linux.h"
#include "foundation/platform/recursive_mutex.h"

#include <future>
#include <memory>

// Expectations: the platform mutex contract — one thread holds it at a time, and the holder
// may take it again, so it is free only after as many Unlocks as it was taken.
namespace
{
    // Whether another thread can take the mutex at this moment (it lets go again at once).
    bool OtherThreadCanTake(Foundation::IMutex& inMutex)
    {
        return std::async(std::launch::async, [&inMutex]() {
            if (!inMutex.TryLock())
                return false;
            inMutex.Unlock();
            return true;
        }).get();
    }

    TEST(RecursiveMutex, HeldMutexKeepsOtherThreadsOut)
    {
        Foundation::RecursiveMutex mutex;
        EXPECT_TRUE(OtherThreadCanTake(mutex));

        mutex.Lock();
        EXPECT_FALSE(OtherThreadCanTake(mutex));
        mutex.Unlock();
        EXPECT_TRUE(OtherThreadCanTake(mutex));

        ASSERT_TRUE(mutex.TryLock());
        EXPECT_FALSE(OtherThreadCanTake(mutex));
        mutex.Unlock();
        EXPECT_TRUE(OtherThreadCanTake(mutex));
    }

    TEST(RecursiveMutex, HolderTakesItAgainAndFreesItWithTheLastUnlock)
    {
        Foundation::RecursiveMutex mutex;
        mutex.Lock();
        ASSERT_TRUE(mutex.TryLock());
        mutex.Lock();

        mutex.Unlock();
        EXPECT_FALSE(OtherThreadCanTake(mutex));
        mutex.Unlock();
        EXPECT_FALSE(OtherThreadCanTake(mutex));
        mutex.Unlock();
        EXPECT_TRUE(OtherThreadCanTake(mutex));
    }

    TEST(Platform, CreatesSeparateUnlockedMutexes)
    {
        Foundation::PlatformLinux platform(std::string("/home/u"));
        const std::shared_ptr<Foundation::IMutex> first = platform.CreateMutex();
        const std::shared_ptr<Foundation::IMutex> second = platform.CreateMutex();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);

        first->Lock();
        EXPECT_FALSE(OtherThreadCanTake(*first));
        EXPECT_TRUE(OtherThreadCanTake(*second));
        first->Unlock();
    }
}
