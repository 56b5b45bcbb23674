#pragma once

// The part of the platform that is the same on every host: mutex creation. The storage
// queries are left to the platform of each host system.
#include "foundation/platform/iplatform.h"

namespace Foundation
{
    class Platform : public IPlatform
    {
    public:
        std::shared_ptr<IMutex> CreateMutex() override;
    };
}
