#pragma once

// The label list that the assembler writes beside the driver: each label's name and value.
#include <cstdint>
#include <map>
#include <string>

namespace Playback
{
    // Lines read "<tab>Name<tab>= $hex" with an optional "; comment" behind; other lines are
    // skipped. Empty when the file cannot be read.
    std::map<std::string, std::uint32_t> ReadSymbolList(const std::string& inPath);
}
