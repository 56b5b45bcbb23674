#pragma once

// The batch form: several sources converted into one folder, one after another. Each runs in
// a child process of its own, because a failed conversion ends its process at once; so a
// failure ends only its own conversion and the next one starts afresh.
#include "converter/conversion_plan.h"

#include <functional>
#include <vector>

namespace Converter
{
    // Runs inConvert for each conversion in a child process, after a line "== <source> ->
    // <destination>", and ends with "Converted <n> of <m> files.". A conversion whose song
    // file another source took, or whose song file is another source of the run, is refused.
    // True when every conversion succeeded.
    bool RunBatch(const std::vector<Conversion>& inConversions, const std::function<void(const Conversion&)>& inConvert);
}
