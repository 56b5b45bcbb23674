/*
 * Ties one SDL mutex to the object's lifetime, so no thread may still hold it at destruction.
 */
#include "foundation/platform/sdl/mutex_sdl.h"

#include <SDL_mutex.h>

namespace Foundation
{
    MutexSDL::MutexSDL()
        : m_Mutex(SDL_CreateMutex())
    {
    }

    MutexSDL::~MutexSDL()
    {
        SDL_DestroyMutex(m_Mutex);
    }

    bool MutexSDL::TryLock()
    {
        // SDL reports a lock taken as 0.
        return SDL_TryLockMutex(m_Mutex) == 0;
    }

    void MutexSDL::Lock()
    {
        SDL_LockMutex(m_Mutex);
    }

    void MutexSDL::Unlock()
    {
        SDL_UnlockMutex(m_Mutex);
    }
}
