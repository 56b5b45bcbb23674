/*
 * Builds an ordered list of places for the driver file and picks the first that opens. Loading and
 * error reporting draw on the same list, so the places shown to the user are those that were
 * tried. File system errors are taken as error codes and lead to a fallback instead of an
 * exception.
 */
#include "converter/driver_location.h"

#include "converter/build_config.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace Converter
{
    namespace
    {
        bool CanOpenForReading(const std::string& inFileName)
        {
            // On Linux, fopen can open a directory for reading, so the file type has to be checked
            // first.
            std::error_code error;
            if (!std::filesystem::is_regular_file(inFileName, error))
                return false;
            std::FILE* file = std::fopen(inFileName.c_str(), "rb");
            if (file == nullptr)
                return false;
            std::fclose(file);
            return true;
        }

        std::string ExecutableDirectory()
        {
            std::error_code error;
            const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
            // An empty text stands for an unknown directory and leaves only the working-directory
            // candidate.
            return error ? std::string() : executable.parent_path().string();
        }

        // The first candidate that can be opened for reading.
        std::optional<std::string> FindDriver(const std::string& inExecutableDirectory)
        {
            for (const std::string& candidate : DriverCandidates(inExecutableDirectory))
            {
                if (CanOpenForReading(candidate))
                    return candidate;
            }
            return std::nullopt;
        }
    }

    std::vector<std::string> DriverCandidates(const std::string& inExecutableDirectory)
    {
        std::vector<std::string> candidates { DriverFileName };
        // Without this return, an empty directory would turn the next names into paths from the
        // file system root, such as "/drivers//qmrdriver11_00.prg".
        if (inExecutableDirectory.empty())
            return candidates;
        candidates.push_back(inExecutableDirectory + "/" + DriverFileName);
        candidates.push_back(inExecutableDirectory + "/" + InstalledDataDirectory + "/" + DriverFileName);
        return candidates;
    }

    std::string DriverLocation(const std::string& inExecutableDirectory)
    {
        // The fallback makes the result a usable name even when nothing was found, so success here
        // does not prove that the file exists.
        return FindDriver(inExecutableDirectory).value_or(DriverFileName);
    }

    std::string DriverLocation()
    {
        return DriverLocation(ExecutableDirectory());
    }

    std::vector<std::string> SearchedDriverPlaces(const std::string& inExecutableDirectory)
    {
        std::vector<std::string> places;
        std::error_code error;
        for (const std::string& candidate : DriverCandidates(inExecutableDirectory))
        {
            const std::filesystem::path absolute = std::filesystem::absolute(candidate, error);
            // If no absolute path can be formed, the candidate is listed as it stands. Normalising
            // works on the text alone: "/opt/tool/drivers//qmrdriver11_00.prg" becomes
            // "/opt/tool/drivers/qmrdriver11_00.prg".
            places.push_back((error ? std::filesystem::path(candidate) : absolute).lexically_normal().string());
        }
        return places;
    }

    std::string DriverNotFoundReport()
    {
        // Looked up once, so that the search and the list use the same directory.
        const std::string executableDirectory = ExecutableDirectory();
        if (FindDriver(executableDirectory))
            return {};
        std::string report = "The driver file was looked for in these places:";
        // Each place starts its own indented line, and the text ends without a line break.
        for (const std::string& place : SearchedDriverPlaces(executableDirectory))
            report += "\n  " + place;
        return report;
    }
}
