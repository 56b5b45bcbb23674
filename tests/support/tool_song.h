#pragma once

// A source converted by the real converter into a fresh directory, and QMRTool run on the song
// file there, as a user does after a conversion.
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_directory.h"

namespace TestSupport
{
    class ToolSong
    {
    public:
        // Writes the source as inSourceName and converts it to "song.qmr" with the options.
        ToolSong(const std::vector<unsigned char>& inSource, const std::string& inSourceName, const std::vector<std::string>& inOptions = {});

        // An example of the project (examples/<inName>).
        static std::vector<unsigned char> Example(const std::string& inName);

        bool IsConverted() const;
        const TempDirectory& Directory() const { return m_Work; }
        std::string SongPath() const { return m_Work.PathOf("song.qmr"); }

        // QMRTool with the arguments, in the directory.
        ProgramOutcome Run(const std::vector<std::string>& inArguments) const;

    private:
        TempDirectory m_Work;
    };

    // examples/demo.mod and examples/demo.sng converted once for all tests that only read them.
    const ToolSong& DemoModSong();
    const ToolSong& DemoSngSong();

    // Speed 3 from row 0 and speed 6 from row 16, with a rising note every two rows on channel 1
    // (sample 1, "lead"): the plain conversion keeps the first speed only, so ProTracker's row
    // 18 (tick 16 * 3 + 2 * 6 = 60) comes six frames after the song's, and every note from
    // there on is missed.
    std::vector<unsigned char> DroppedSpeedModule();

    // A JSON text read by Python's json module and flattened to one "path=value" per line:
    // members by name, array elements by index ("instruments.1.name=Bass"); strings bare,
    // null as "null". Empty when the text is not valid JSON.
    std::string FlattenJson(const std::string& inJson);

    // QMRTool with the arguments in a working directory.
    ProgramOutcome RunTool(const std::vector<std::string>& inArguments, const std::string& inWorkingDirectory);
}
