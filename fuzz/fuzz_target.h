#pragma once

// A fuzz target: one function that takes one input and runs the project's own code on it.
// Each target registers itself by name; a libFuzzer executable runs one of them, and the tests
// replay the kept inputs through the same functions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Fuzz
{
    using TargetFunction = void (*)(const std::uint8_t* inData, std::size_t inSize);

    bool RegisterTarget(const char* inName, TargetFunction inFunction);
    // Null when no target has the name.
    TargetFunction FindTarget(const std::string& inName);
    std::vector<std::string> GetTargetNames();
}

// Defines and registers the target NAME; the body sees the input as inData and inSize.
#define QMR_FUZZ_TARGET(NAME) \
    static void NAME##_Run(const std::uint8_t* inData, std::size_t inSize); \
    [[maybe_unused]] static const bool NAME##_IsRegistered = ::Fuzz::RegisterTarget(#NAME, NAME##_Run); \
    static void NAME##_Run(const std::uint8_t* inData, std::size_t inSize)
