#pragma once

namespace Foundation
{
    // A lock that one thread holds at a time.
    class IMutex
    {
    public:
        virtual ~IMutex() = default;

        virtual bool TryLock() = 0;
        virtual void Lock() = 0;
        virtual void Unlock() = 0;
    };
}
