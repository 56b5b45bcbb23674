/*
 * Gives each caller a new recursive mutex, owned through the shared pointer.
 */
#include "foundation/platform/platform.h"

#include "foundation/platform/recursive_mutex.h"

namespace Foundation
{
    std::shared_ptr<IMutex> Platform::CreateMutex()
    {
        return std::make_shared<RecursiveMutex>();
    }
}
