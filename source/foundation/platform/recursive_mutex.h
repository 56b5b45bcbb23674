#pragma once

// A platform mutex that the thread holding it may take again; it is free once every Lock and
// successful TryLock has been matched by an Unlock.
#include "foundation/platform/imutex.h"

#include <mutex>

namespace Foundation
{
    class RecursiveMutex final : public IMutex
    {
    public:
        bool TryLock() override;
        void Lock() override;
        void Unlock() override;

    private:
        std::recursive_mutex m_Mutex;
    };
}
