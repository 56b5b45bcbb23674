#include "drivers/driver_symbols.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace DriverTest
{
    std::string BuiltDriverPath()
    {
        return std::string(QMR_BINARY_DIR) + "/drivers/qmrdriver11_00.prg";
    }

    std::string CommittedDriverPath()
    {
        return std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg";
    }

    const DriverSymbols& DriverSymbols::OfBuiltDriver()
    {
        static const DriverSymbols symbols = FromFile(std::string(QMR_BINARY_DIR) + "/drivers/qmrdriver11_00.sym");
        return symbols;
    }

    // Lines read "<tab>Name<tab>= $hex" with an optional "; comment" behind.
    DriverSymbols DriverSymbols::FromFile(const std::string& inPath)
    {
        DriverSymbols symbols;
        std::ifstream stream(inPath);
        std::string line;
        while (std::getline(stream, line))
        {
            std::istringstream fields(line);
            std::string name;
            std::string equals;
            std::string value;
            if (!(fields >> name >> equals >> value) || equals != "=" || value.size() < 2 || value[0] != '$')
                continue;
            symbols.m_Values[name] = static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16));
        }
        return symbols;
    }

    std::uint32_t DriverSymbols::operator[](const std::string& inName) const
    {
        const auto found = m_Values.find(inName);
        if (found == m_Values.end())
        {
            ADD_FAILURE() << "the driver has no label " << inName;
            return 0;
        }
        return found->second;
    }
}
