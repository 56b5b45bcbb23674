/*
 * Keeps the map from target names to functions, which targets fill through RegisterTarget during
 * static initialisation and the two lookups read afterwards.
 */
#include "fuzz/fuzz_target.h"

#include <map>

namespace Fuzz
{
    namespace
    {
        // Made on first use, as the targets register from static initialisers of other files.
        std::map<std::string, TargetFunction>& Targets()
        {
            static std::map<std::string, TargetFunction> targets;
            return targets;
        }
    }

    bool RegisterTarget(const char* inName, TargetFunction inFunction)
    {
        // emplace keeps an existing entry, so a second target with a taken name is not added and
        // gets false.
        return Targets().emplace(inName, inFunction).second;
    }

    TargetFunction FindTarget(const std::string& inName)
    {
        const auto target = Targets().find(inName);
        return target == Targets().end() ? nullptr : target->second;
    }

    std::vector<std::string> GetTargetNames()
    {
        std::vector<std::string> names;
        for (const auto& target : Targets())
            names.push_back(target.first);
        return names;
    }
}
