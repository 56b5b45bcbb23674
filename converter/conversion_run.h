#pragma once

// One conversion: loads the driver, then reads, converts and saves one source. Every failure
// prints its message and ends the process (Utility::EndFailedRun).
#include "converter/command_line.h"
#include "converter/conversion_plan.h"

namespace Converter
{
    // The arguments of the process go to the platform object, as the platform expects them.
    void RunConversion(const Conversion& inConversion, const CommandLineSettings& inSettings, int inArgumentCount, char* inArguments[]);
}
