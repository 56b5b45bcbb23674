#pragma once

// MOD modules of a folder as the tool converts them, for the measurements over a corpus.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "playback/song_image.h"

namespace TestSupport
{
    // The .mod files of a folder (the extension in any case), sorted by name.
    std::vector<std::filesystem::path> ModFilesIn(const std::string& inFolder);

    struct ConvertedModule
    {
        Playback::SongImage m_Song;
        Playback::DriverEntryPoints m_EntryPoints;
    };

    // The song file the tool makes of the module, with /x when asked, in a scratch folder that
    // holds the committed driver; nothing when the tool refuses the module.
    std::optional<ConvertedModule> ConvertModule(const std::vector<unsigned char>& inModule, bool inExtended);
}
