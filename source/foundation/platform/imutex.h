#pragma once

// A lock that one thread holds at a time.

namespace Foundation
{
    class IMutex
    {
    public:
        virtual ~IMutex() = default;

        virtual bool TryLock() = 0;
        virtual void Lock() = 0;
        virtual void Unlock() = 0;
    };
}
