/*
 * Collects song files by extension from one folder, and joins the lists of two folders into one. A
 * folder that is missing simply adds nothing, so the songs still run on a machine without the
 * GoatTracker package.
 */
#include "support/example_sources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace TestSupport
{
    std::vector<std::string> FilesWithExtensions(const std::string& inFolder, std::initializer_list<const char*> inExtensions)
    {
        std::vector<std::string> files;
        std::error_code error;
        // The error code replaces exceptions, both on opening the folder and on each step, and an
        // error ends the loop with the files found so far.
        for (std::filesystem::directory_iterator entry(inFolder, error), end; !error && entry != end; entry.increment(error))
        {
            std::string extension = entry->path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char inCharacter) { return static_cast<char>(std::tolower(inCharacter)); });
            // Only the file's extension is lowered, so the wanted ones must be given in lower case
            // and with their dot.
            const bool wanted = std::find(inExtensions.begin(), inExtensions.end(), extension) != inExtensions.end();
            if (wanted && entry->is_regular_file(error))
                files.push_back(entry->path().string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    std::vector<std::string> ExampleSources()
    {
        std::vector<std::string> files = FilesWithExtensions(std::string(QMR_SOURCE_DIR) + "/examples", { ".mod", ".sng" });
        const std::vector<std::string> goatTracker = FilesWithExtensions(GoatTrackerExamplesFolder, { ".mod", ".sng" });
        files.insert(files.end(), goatTracker.begin(), goatTracker.end());
        // Each list is sorted by itself, but the joined one is not until this sort.
        std::sort(files.begin(), files.end());
        return files;
    }
}
