#include "utils/run_end.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Utility
{
    namespace
    {
        RunEndHook RunEndHookInForce = nullptr;
    }

    void SetRunEndHook(RunEndHook inHook)
    {
        RunEndHookInForce = inHook;
    }

    void EndRun(ExitStatus inStatus)
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        if (RunEndHookInForce != nullptr)
            RunEndHookInForce(inStatus);
        std::_Exit(static_cast<int>(inStatus));
    }
}
