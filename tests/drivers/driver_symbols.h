#pragma once

// The labels of the assembled driver, read from the symbol list that the build writes beside it.
#include <cstdint>
#include <map>
#include <string>

namespace DriverTest
{
    class DriverSymbols
    {
    public:
        // The symbol list of the driver assembled by this build.
        static const DriverSymbols& OfBuiltDriver();

        static DriverSymbols FromFile(const std::string& inPath);

        bool IsEmpty() const { return m_Values.empty(); }
        bool Has(const std::string& inName) const { return m_Values.count(inName) != 0; }
        // The value of a label; a missing label fails the calling test and gives 0.
        std::uint32_t operator[](const std::string& inName) const;

    private:
        std::map<std::string, std::uint32_t> m_Values;
    };

    std::string BuiltDriverPath();
    std::string CommittedDriverPath();
}
