#pragma once

// The song sources the tests and benchmarks play through: the project's examples and the
// example songs the goattracker package installs.
#include <initializer_list>
#include <string>
#include <vector>

namespace TestSupport
{
    // Where the goattracker package puts GoatTracker 2's example songs (a constant, so that
    // benchmarks registered during static initialisation can use it).
    inline constexpr char GoatTrackerExamplesFolder[] = "/usr/share/doc/goattracker/examples";

    // The regular files of a folder whose extension is one of the given ones (".sng"; in any
    // case), with the folder in front, sorted; none when the folder cannot be read.
    std::vector<std::string> FilesWithExtensions(const std::string& inFolder, std::initializer_list<const char*> inExtensions);

    // The .mod and .sng files of examples/ and of GoatTracker 2's examples, sorted.
    std::vector<std::string> ExampleSources();
}
