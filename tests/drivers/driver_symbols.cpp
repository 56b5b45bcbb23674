/*
 * Locates the built and the committed driver through paths fixed at compile time and looks up the
 * built driver's labels by name.
 */
#include "drivers/driver_symbols.h"

#include <gtest/gtest.h>

#include "playback/symbol_list.h"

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
        // Read on the first call and shared by later ones, so the reference stays valid between
        // tests.
        static const DriverSymbols symbols = FromFile(std::string(QMR_BINARY_DIR) + "/drivers/qmrdriver11_00.sym");
        return symbols;
    }

    DriverSymbols DriverSymbols::FromFile(const std::string& inPath)
    {
        DriverSymbols symbols;
        symbols.m_Values = Playback::ReadSymbolList(inPath);
        return symbols;
    }

    std::uint32_t DriverSymbols::operator[](const std::string& inName) const
    {
        const auto found = m_Values.find(inName);
        if (found == m_Values.end())
        {
            // Records a failure without ending the test, so the caller carries on with 0.
            ADD_FAILURE() << "the driver has no label " << inName;
            return 0;
        }
        return found->second;
    }
}
