#pragma once

// A platform mutex backed by an SDL2 mutex; needs no SDL initialisation.
#include "foundation/platform/imutex.h"

struct SDL_mutex;

namespace Foundation
{
    class MutexSDL final : public IMutex
    {
    public:
        MutexSDL();
        ~MutexSDL() override;

        MutexSDL(const MutexSDL&) = delete;
        MutexSDL& operator=(const MutexSDL&) = delete;

        bool TryLock() override;
        void Lock() override;
        void Unlock() override;

    private:
        SDL_mutex* m_Mutex;
    };
}
