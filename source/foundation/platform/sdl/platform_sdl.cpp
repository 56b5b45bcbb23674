/*
 * Makes each mutex an SDL one, shared through the returned pointer.
 */
#include "foundation/platform/sdl/platform_sdl.h"

#include "foundation/platform/sdl/mutex_sdl.h"

namespace Foundation
{
    std::shared_ptr<IMutex> PlatformSDL::CreateMutex()
    {
        return std::make_shared<MutexSDL>();
    }
}
