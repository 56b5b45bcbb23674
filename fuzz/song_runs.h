#pragma once

// Steps of a conversion that several fuzz targets take, with the rules every run must keep.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QMR
{
    class Interface;
}

namespace Fuzz
{
    enum class SourceFormat
    {
        Mod,
        Sng
    };

    // Loads the shipped driver as the tool does; a driver that does not load breaks the set-up.
    void LoadShippedDriver(QMR::Interface& ioSong);

    // Whether the tool tells the source's format from its magic bytes as inFormat.
    bool IsSourceOf(SourceFormat inFormat, const std::uint8_t* inData, std::size_t inSize);

    // Converts a source of the format into the loaded song, as the tool does once it has told
    // the format from the source's magic bytes (see IsSourceOf).
    // True when the conversion ran to its end; false when it ended the run with its message.
    bool Convert(QMR::Interface& ioSong, SourceFormat inFormat, bool inExtended, const std::uint8_t* inData, std::size_t inSize);

    // Saves the song file into the scratch folder. A saved song file must load again, as a
    // driver that serves every conversion.
    void SaveAndReload(QMR::Interface& ioSong);
    // The same rule for a song file that a run has written.
    void CheckSongFileLoads(const std::string& inPath);

    // A small four-channel module: a few notes with effects on every channel.
    const std::vector<std::uint8_t>& SmallModule();
}
