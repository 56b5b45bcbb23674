#pragma once

// Finds the playback driver file: below the working directory first, then below the
// directory of the executable, then in the installed data directory beside it.
#include <string>
#include <vector>

namespace Converter
{
    // The driver's name relative to a base directory (the doubled slash is part of it).
    inline constexpr const char* DriverFileName = "drivers//qmrdriver11_00.prg";

    // The names to try, in order of precedence, for an executable in the given directory;
    // only the working-directory name when the directory is empty (unknown).
    std::vector<std::string> DriverCandidates(const std::string& inExecutableDirectory);

    // The first candidate that is a file that can be opened for reading, or the working-directory name when
    // none can, so that loading fails on the usual name.
    std::string DriverLocation(const std::string& inExecutableDirectory);

    // The same for the running executable (found through /proc/self/exe).
    std::string DriverLocation();

    // Every name DriverLocation tries, made absolute and normalised, for telling the user.
    std::vector<std::string> SearchedDriverPlaces(const std::string& inExecutableDirectory);

    // For the running executable: the lines that list where the driver was looked for when
    // it is in none of the places, or nothing when it was found (and failed to load).
    std::string DriverNotFoundReport();
}
