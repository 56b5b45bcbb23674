#include "utils/run_end.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Utility
{
    void EndRun(ExitStatus inStatus)
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(static_cast<int>(inStatus));
    }
}
