/*
 * Reports a broken check on stderr and aborts.
 */
#include "utils/assertion.h"

#include <cstdio>
#include <cstdlib>

namespace Utility
{
    void AssertionFailed(const char* inCondition, const char* inFile, int inLine)
    {
        // abort need not flush buffered streams, so pending output is written first.
        std::fflush(stdout);
        std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", inCondition, inFile, inLine);
        std::fflush(stderr);
        std::abort();
    }
}
