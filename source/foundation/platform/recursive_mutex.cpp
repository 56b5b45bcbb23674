/*
 * Forwards to std::recursive_mutex; Unlock must come from the thread that holds the lock.
 */
#include "foundation/platform/recursive_mutex.h"

namespace Foundation
{
    bool RecursiveMutex::TryLock()
    {
        return m_Mutex.try_lock();
    }

    void RecursiveMutex::Lock()
    {
        m_Mutex.lock();
    }

    void RecursiveMutex::Unlock()
    {
        m_Mutex.unlock();
    }
}
