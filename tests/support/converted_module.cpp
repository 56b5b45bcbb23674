/*
 * Lists a folder's MOD files in a fixed order, and runs the real converter on one module's bytes
 * in a scratch folder before reading the resulting song file back. A caller gets the song together
 * with its driver's entry points, or nothing when any step on the way fails.
 */
#include "support/converted_module.h"

#include <algorithm>
#include <cctype>

#include "support/program_run.h"
#include "support/temp_directory.h"

namespace TestSupport
{
    std::vector<std::filesystem::path> ModFilesIn(const std::string& inFolder)
    {
        std::vector<std::filesystem::path> modules;
        // Throws when the folder cannot be opened, because no error code is passed.
        for (const auto& entry : std::filesystem::directory_iterator(inFolder))
        {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (entry.is_regular_file() && extension == ".mod")
                modules.push_back(entry.path());
        }
        // Directory iteration has no specified order, so sorting keeps results comparable between
        // runs.
        std::sort(modules.begin(), modules.end());
        return modules;
    }

    std::optional<ConvertedModule> ConvertModule(const std::vector<unsigned char>& inModule, bool inExtended)
    {
        const TempDirectory work;
        work.WriteFile("song.mod", inModule);
        work.WriteFile("drivers/qmrdriver11_00.prg", ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg"));
        std::vector<std::string> arguments;
        if (inExtended)
            arguments.push_back("/x");
        arguments.push_back("song.mod");
        if (RunProgram(QMR_CONVERTER_PATH, arguments, work.GetPath()).m_ExitStatus != 0)
            return std::nullopt;

        const auto song = Playback::SongImage::FromPrg(ReadWholeFile(work.PathOf("song.qmr")));
        // An unreadable song image leaves entry empty too, so the single test below covers both
        // failures.
        const auto entry = song ? Playback::ReadDriverEntryPoints(*song) : std::nullopt;
        if (!entry)
            return std::nullopt;
        return ConvertedModule{ *song, *entry };
    }
}
