/*
 * Builds converted songs for tests by running external programs in a temporary directory owned by
 * each object. The constructor does the whole conversion, so the queries and tool runs that follow
 * work on files already on disk. The free functions supply shared songs, a generated module and a
 * JSON reader built on the same program runner.
 */
#include "support/tool_song.h"

#include <filesystem>

#include "support/mod_builder.h"

namespace TestSupport
{
    ToolSong::ToolSong(const std::vector<unsigned char>& inSource, const std::string& inSourceName, const std::vector<std::string>& inOptions)
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_Work.PathOf("drivers"));
        // The driver sits at the relative path drivers/ under the directory the converter runs in.
        // copy_file throws if the source is missing.
        fs::copy_file(std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg", m_Work.PathOf("drivers/qmrdriver11_00.prg"));
        m_Work.WriteFile(inSourceName, inSource);
        std::vector<std::string> arguments = inOptions;
        arguments.insert(arguments.end(), {inSourceName, "song.qmr"});
        // The outcome is dropped, so a failed conversion does not throw here; IsConverted tells by
        // whether song.qmr exists.
        RunProgram(QMR_CONVERTER_PATH, arguments, m_Work.GetPath());
    }

    std::vector<unsigned char> ToolSong::Example(const std::string& inName)
    {
        return ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/examples/" + inName);
    }

    bool ToolSong::IsConverted() const
    {
        return std::filesystem::exists(SongPath());
    }

    ProgramOutcome ToolSong::Run(const std::vector<std::string>& inArguments) const
    {
        return RunTool(inArguments, m_Work.GetPath());
    }

    const ToolSong& DemoModSong()
    {
        // Converted on the first call and kept until the program ends, so later callers share one
        // directory and must not change its files.
        static const ToolSong song(ToolSong::Example("demo.mod"), "demo.mod");
        return song;
    }

    const ToolSong& DemoSngSong()
    {
        static const ToolSong song(ToolSong::Example("demo.sng"), "demo.sng");
        return song;
    }

    std::vector<unsigned char> DroppedSpeedModule()
    {
        ModBuilder module;
        module.SetSampleName(1, "lead");
        // Notes climb one step per two rows: row 0 gives 13, row 16 gives 21, row 62 gives 44.
        for (int row = 0; row < 64; row += 2)
            module.SetNote(0, row, 0, 13 + row / 2, 1);
        module.SetEffect(0, 0, 1, 0xF, 0x03).SetEffect(0, 16, 1, 0xF, 0x06);
        return module.Build();
    }

    std::string FlattenJson(const std::string& inJson)
    {
        // Booleans are lowercased because Python's str gives "True"; empty objects and arrays
        // print no line.
        static const char* const Flatten =
            "import json, sys\n"
            "def walk(path, value):\n"
            "    if isinstance(value, dict):\n"
            "        for key, item in value.items(): walk(path + [key], item)\n"
            "    elif isinstance(value, list):\n"
            "        for index, item in enumerate(value): walk(path + [str(index)], item)\n"
            "    else:\n"
            "        text = 'null' if value is None else str(value).lower() if isinstance(value, bool) else str(value)\n"
            "        print('.'.join(path) + '=' + text)\n"
            "walk([], json.load(open(sys.argv[1], encoding='utf-8')))\n";
        const TempDirectory work;
        const std::string file = work.WriteFile("value.json", inJson);
        const ProgramOutcome outcome = RunProgram("/usr/bin/env", {"python3", "-c", Flatten, file});
        // Invalid JSON raises in Python, which exits nonzero and yields the empty string.
        return outcome.m_ExitStatus == 0 ? outcome.m_Output : std::string();
    }

    ProgramOutcome RunTool(const std::vector<std::string>& inArguments, const std::string& inWorkingDirectory)
    {
        return RunProgram(QMR_TOOL_PATH, inArguments, inWorkingDirectory);
    }
}
