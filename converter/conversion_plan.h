#pragma once

// Turns the file names of a command line into the conversions of a run: one source and its
// song file, one source into a folder, or several sources into a folder (the batch form).
#include "converter/command_line.h"

#include <string>
#include <vector>

namespace Converter
{
    struct Conversion
    {
        std::string m_Source;
        std::string m_Destination;
        // The earlier source of the same run that has this destination already; empty when
        // the destination is this source's own.
        std::string m_DestinationTakenBy;
    };

    struct ConversionPlan
    {
        std::vector<Conversion> m_Conversions;
        bool m_IsBatch = false;     // several sources into one folder
        std::string m_Error;        // set, and no conversions, when the names make no run
    };

    bool IsExistingFolder(const std::string& inName);

    // One name: its song file beside it. Two: source and destination (file or folder). Three or
    // more: the sources and, last, their folder. A destination that ends with "/" or is a
    // folder (by inIsFolder) means "into this folder".
    ConversionPlan PlanConversions(const std::vector<std::string>& inNames, const PathQuery& inIsFolder = IsExistingFolder);
}
