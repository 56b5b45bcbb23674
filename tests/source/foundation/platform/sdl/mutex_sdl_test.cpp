#include <gtest/gtest.h>

#include "foundation/platform/sdl/mutex_sdl.h"
#include "foundation/platform/sdl/platform_sdl_linux.h"

#include <future>
#include <memory>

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

    TEST(MutexSDL, HeldMutexKeepsOtherThreadsOut)
    {
        Foundation::MutexSDL mutex;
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

    TEST(PlatformSDL, CreatesSeparateUnlockedMutexes)
    {
        Foundation::PlatformSDLLinux platform(std::string("/home/u"));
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
