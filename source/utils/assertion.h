#pragma once

// Always-on check of an internal precondition: a broken one names the condition and stops the program.
#define QMR_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::Utility::AssertionFailed(#condition, __FILE__, __LINE__))

namespace Utility
{
    [[noreturn]] void AssertionFailed(const char* inCondition, const char* inFile, int inLine);
}
