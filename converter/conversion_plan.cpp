#include "converter/conversion_plan.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace Converter
{
    namespace
    {
        bool IsFolderDestination(const std::string& inName, const PathQuery& inIsFolder)
        {
            return !inName.empty() && (inName.back() == '/' || inIsFolder(inName));
        }

        // The song file for a source in a folder: the source's last path element, named by the
        // extension rule, inside the folder.
        std::string DestinationInFolder(const std::string& inFolder, const std::string& inSource)
        {
            // A source written with a trailing "/" still names its last element.
            std::string source = inSource;
            while (source.size() > 1 && source.back() == '/')
                source.pop_back();
            const std::size_t slash = source.rfind('/');
            const std::string lastElement = slash == std::string::npos ? source : source.substr(slash + 1);
            const bool endsWithSlash = !inFolder.empty() && inFolder.back() == '/';
            return inFolder + (endsWithSlash ? "" : "/") + DestinationNameFor(lastElement);
        }
    }

    bool IsExistingFolder(const std::string& inName)
    {
        std::error_code error;
        return std::filesystem::is_directory(inName, error);
    }

    ConversionPlan PlanConversions(const std::vector<std::string>& inNames, const PathQuery& inIsFolder)
    {
        ConversionPlan plan;
        if (inNames.size() == 1)
        {
            plan.m_Conversions.push_back({ inNames[0], DestinationNameFor(inNames[0]), {} });
            return plan;
        }

        const std::string& last = inNames.back();
        const bool intoFolder = IsFolderDestination(last, inIsFolder);
        if (inNames.size() == 2)
        {
            plan.m_Conversions.push_back({ inNames[0], intoFolder ? DestinationInFolder(last, inNames[0]) : DestinationNameFor(last), {} });
            return plan;
        }
        if (!intoFolder)
        {
            plan.m_Error = "ERROR: Several source files need a destination folder as the last name.";
            return plan;
        }

        // All song files lie in the one folder, so equal names are equal files; the first
        // source of each name takes it, with one look-up per source.
        plan.m_IsBatch = true;
        std::unordered_map<std::string, const std::string*> firstSourceOf;
        for (std::size_t index = 0; index + 1 < inNames.size(); ++index)
        {
            Conversion conversion { inNames[index], DestinationInFolder(last, inNames[index]), {} };
            const auto [taken, isFirst] = firstSourceOf.emplace(conversion.m_Destination, &inNames[index]);
            if (!isFirst)
                conversion.m_DestinationTakenBy = *taken->second;
            plan.m_Conversions.push_back(std::move(conversion));
        }
        return plan;
    }
}
