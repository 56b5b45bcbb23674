/*
 * Splits each line at white space and keeps the entries of the form name, equals sign, hex value,
 * whatever follows them.
 */
#include "playback/symbol_list.h"

#include <fstream>
#include <sstream>

namespace Playback
{
    std::map<std::string, std::uint32_t> ReadSymbolList(const std::string& inPath)
    {
        std::map<std::string, std::uint32_t> symbols;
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
            // "$1000" loses its $ and is read in base 16 as 4096. A name listed twice keeps its
            // last value.
            symbols[name] = static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16));
        }
        return symbols;
    }
}
