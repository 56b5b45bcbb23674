// The whole tool, main included, run in-process on a source file in a scratch folder on a
// memory file system. The input's first line holds the options (words beginning with "/" or
// "-"); the rest is the source file. The file names are the target's own, so a run reads and
// writes nothing outside its folder.
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/song_runs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// The tool's main, compiled under this name for the fuzz targets.
int QMRConverterMain(int inArgumentCount, char* inArguments[]);

namespace
{
    constexpr std::size_t LongestOptionLine = 64;
    const char* const SourceName = "source";
    const char* const SongName = "song.qmr";

    // For the time of a run, the working directory is a folder with the shipped driver where
    // the tool looks for it; then the one of the process again, whose relative paths the fuzzer
    // goes on using.
    class RunFolder
    {
    public:
        RunFolder()
            : m_Previous(std::filesystem::current_path())
        {
            static const std::string folder = [] {
                const std::string path = Fuzz::Session::Get().ScratchPath("run");
                std::filesystem::create_directories(path + "/drivers");
                std::filesystem::copy_file(Fuzz::Session::Get().GetDriverPath(), path + "/drivers/qmrdriver11_00.prg",
                                           std::filesystem::copy_options::overwrite_existing);
                return path;
            }();
            Enter(folder);
        }

        ~RunFolder() { Enter(m_Previous); }

    private:
        static void Enter(const std::string& inFolder)
        {
            if (chdir(inFolder.c_str()) != 0)
                Fuzz::Breach("could not enter " + inFolder);
        }

        std::string m_Previous;
    };

    // Only words that the tool takes as options: none that names a path or ends the options.
    std::vector<std::string> OptionWords(const std::string& inLine)
    {
        std::vector<std::string> words;
        std::istringstream stream(inLine);
        for (std::string word; stream >> word;)
        {
            const bool is_option = (word[0] == '/' || word[0] == '-') && word != "--" && word.find('/', 1) == std::string::npos && !std::filesystem::exists(word);
            if (is_option)
                words.push_back(word);
        }
        return words;
    }
}

QMR_FUZZ_TARGET(command_line)
{
    const RunFolder run_folder;
    // An input without a newline in its first bytes is all source.
    const std::uint8_t* const end = inData + inSize;
    const std::uint8_t* const line_end = std::find(inData, inData + std::min(inSize, LongestOptionLine + 1), '\n');
    const bool has_options = line_end != inData + std::min(inSize, LongestOptionLine + 1);
    const std::string line = has_options ? std::string(inData, line_end) : std::string();
    const std::uint8_t* const source = has_options ? line_end + 1 : inData;
    Fuzz::WriteFile(SourceName, source, static_cast<std::size_t>(end - source));
    std::remove(SongName);

    std::vector<std::string> arguments { "QMRConverter" };
    for (const std::string& word : OptionWords(line))
        arguments.push_back(word);
    arguments.push_back(SourceName);
    arguments.push_back(SongName);
    std::vector<char*> argument_vector;
    for (std::string& argument : arguments)
        argument_vector.push_back(argument.data());
    argument_vector.push_back(nullptr);

    int status = -1;
    Fuzz::Session::Get().Run([&] { status = QMRConverterMain(static_cast<int>(arguments.size()), argument_vector.data()); });
    if (status == 0 && std::filesystem::exists(SongName))
        Fuzz::CheckSongFileLoads(SongName);
}
