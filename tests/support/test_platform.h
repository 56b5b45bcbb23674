/*
 * Provides a platform whose mutexes really lock, while its storage calls return fixed results. The
 * platform counts the mutexes it hands out, so a test can check how many were requested.
 */
#pragma once

// A minimal platform for tests: hands out recursive mutexes, as the platform does, and answers
// no storage queries.
#include "foundation/platform/imutex.h"
#include "foundation/platform/iplatform.h"

#include <memory>
#include <mutex>
#include <string>

namespace TestSupport
{
    // The thread that holds the lock can take it again, and must then unlock it as many times as
    // it locked it.
    class TestMutex final : public Foundation::IMutex
    {
    public:
        bool TryLock() override { return m_Mutex.try_lock(); }
        void Lock() override { m_Mutex.lock(); }
        void Unlock() override { m_Mutex.unlock(); }

    private:
        std::recursive_mutex m_Mutex;
    };

    class TestPlatform final : public Foundation::IPlatform
    {
    public:
        // Each call makes a separate mutex, which the caller shares ownership of.
        std::shared_ptr<Foundation::IMutex> CreateMutex() override
        {
            ++m_CreatedMutexCount;
            return std::make_shared<TestMutex>();
        }

        bool Storage_SetCurrentPath(const std::string&) const override { return false; }
        unsigned int Storage_GetLogicalDrivesCount() const override { return 0; }
        std::string Storage_GetLogicalDriveName(unsigned int) const override { return {}; }
        bool Storage_IsSystemFile(const std::string&) const override { return false; }
        std::string Storage_GetStartupPath() const override { return {}; }

        int GetCreatedMutexCount() const { return m_CreatedMutexCount; }

    private:
        // Counts creations only; it does not go down when a mutex is destroyed.
        int m_CreatedMutexCount = 0;
    };
}
