#pragma once

// Lists the section names of a 64-bit little-endian ELF file, to tell a stripped binary from
// one that still carries its symbols and debug information.
#include <string>
#include <vector>

namespace TestSupport
{
    // The names of all sections, in file order; empty when the file is no such ELF file.
    std::vector<std::string> ElfSectionNames(const std::string& inFileName);
}
