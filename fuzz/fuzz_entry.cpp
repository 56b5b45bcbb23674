// libFuzzer's entry point for the target that this executable is built for (QMR_FUZZ_TARGET_NAME).
#include "fuzz/fuzz_target.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* inData, std::size_t inSize)
{
    static const Fuzz::TargetFunction target = Fuzz::FindTarget(QMR_FUZZ_TARGET_NAME);
    if (target == nullptr)
    {
        std::fprintf(stderr, "no fuzz target named %s\n", QMR_FUZZ_TARGET_NAME);
        std::abort();
    }
    target(inData, inSize);
    return 0;
}
