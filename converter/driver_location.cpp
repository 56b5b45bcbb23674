#include "converter/driver_location.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Converter
{
    namespace
    {
        bool CanOpenForReading(const std::string& inFileName)
        {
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
            return error ? std::string() : executable.parent_path().string();
        }
    }

    std::vector<std::string> DriverCandidates(const std::string& inExecutableDirectory)
    {
        std::vector<std::string> candidates { DriverFileName };
        if (inExecutableDirectory.empty())
            return candidates;
        candidates.push_back(inExecutableDirectory + "/" + DriverFileName);
        candidates.push_back(inExecutableDirectory + "/../share/qmrconverter/" + DriverFileName);
        return candidates;
    }

    std::string DriverLocation(const std::string& inExecutableDirectory)
    {
        for (const std::string& candidate : DriverCandidates(inExecutableDirectory))
        {
            if (CanOpenForReading(candidate))
                return candidate;
        }
        return DriverFileName;
    }

    std::string DriverLocation()
    {
        return DriverLocation(ExecutableDirectory());
    }
}
