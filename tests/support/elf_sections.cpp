/*
 * Reads the section names straight from the bytes of an ELF file. It checks the identification,
 * takes the position and shape of the section table from the header, finds the section that holds
 * the names, and then looks up each section's name in it. Contradictory header values give an
 * empty list.
 */
#include "support/elf_sections.h"

#include "support/temp_directory.h"

#include <cstdint>
#include <cstring>

namespace TestSupport
{
    namespace
    {
        // A little-endian field of the given width, or 0 when it lies outside the file.
        std::uint64_t Field(const std::vector<unsigned char>& inBytes, std::uint64_t inOffset, unsigned inWidth)
        {
            if (inOffset + inWidth > inBytes.size())
                return 0;
            std::uint64_t value = 0;
            // Starts at the highest byte and shifts down to the lowest, so the bytes 34 12 give
            // 0x1234.
            for (unsigned index = inWidth; index-- > 0;)
                value = value << 8 | inBytes[inOffset + index];
            return value;
        }
    }

    std::vector<std::string> ElfSectionNames(const std::string& inFileName)
    {
        const std::vector<unsigned char> bytes = ReadWholeFile(inFileName);
        // "\x7f" "ELF", class 2 (64-bit), data 1 (little-endian).
        if (bytes.size() < 64 || std::memcmp(bytes.data(), "\x7f" "ELF\x02\x01", 6) != 0)
            return {};

        const std::uint64_t sectionTable = Field(bytes, 0x28, 8);
        const std::uint64_t entrySize = Field(bytes, 0x3A, 2);
        const std::uint64_t count = Field(bytes, 0x3C, 2);
        const std::uint64_t namesIndex = Field(bytes, 0x3E, 2);
        // The size field read below ends at 0x28 within an entry, so shorter entries cannot hold
        // it. The second test also rejects a file with no sections.
        if (entrySize < 0x28 || namesIndex >= count)
            return {};
        const std::uint64_t namesOffset = Field(bytes, sectionTable + namesIndex * entrySize + 0x18, 8);
        const std::uint64_t namesSize = Field(bytes, sectionTable + namesIndex * entrySize + 0x20, 8);
        if (namesOffset + namesSize > bytes.size())
            return {};

        std::vector<std::string> names;
        for (std::uint64_t section = 0; section < count; ++section)
        {
            const std::uint64_t name = Field(bytes, sectionTable + section * entrySize, 4);
            if (name >= namesSize)
                return {};
            const char* text = reinterpret_cast<const char*>(bytes.data() + namesOffset + name);
            // The length is bounded by the rest of the name table, so a name without a closing
            // zero stops at the table's end.
            names.emplace_back(text, strnlen(text, namesSize - name));
        }
        return names;
    }
}
