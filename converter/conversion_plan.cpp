#include "converter/conversion_plan.h"

#include "converter/command_line.h"

#include <filesystem>
#include <system_error>

namespace Converter
{
    bool IsExistingFolder(const std::string& inName)
    {
        std::error_code error;
        return std::filesystem::is_directory(inName, error);
    }

    bool IsFolderDestination(const std::string& inName, const FolderQuery& inIsFolder)
    {
        return !inName.empty() && (inName.back() == '/' || inIsFolder(inName));
    }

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

    ConversionPlan PlanConversions(const std::vector<std::string>& inNames, const FolderQuery& inIsFolder)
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

        // All song files lie in the one folder, so equal names are equal files.
        plan.m_IsBatch = true;
        for (std::size_t index = 0; index + 1 < inNames.size(); ++index)
        {
            Conversion conversion { inNames[index], DestinationInFolder(last, inNames[index]), {} };
            for (const Conversion& earlier : plan.m_Conversions)
            {
                if (earlier.m_Destination == conversion.m_Destination)
                {
                    conversion.m_DestinationTakenBy = earlier.m_Source;
                    break;
                }
            }
            plan.m_Conversions.push_back(conversion);
        }
        return plan;
    }
}
