/*
 * Holds the reporting and output steps that verbs share, with each outcome expressed as an exit
 * status the verb can return directly. For a written file the order is to derive a name, write the
 * bytes, then pick the stream for the report, since that choice examines the output on disk.
 */
#include "qmrtool/verb.h"

#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

#include "utils/file_utils.h"

namespace QMRTool
{
    ExitStatus Fail(const std::string& inMessage)
    {
        std::cerr << "ERROR: " << inMessage << "\n" << std::flush;
        return ExitStatus::Failure;
    }

    ExitStatus UsageProblem(const Verb& inVerb, const std::string& inProblem)
    {
        std::cerr << "QMRTool " << inVerb.m_Name << ": " << inProblem << "\n"
                  << "Try \"QMRTool " << inVerb.m_Name << " --help\".\n" << std::flush;
        return ExitStatus::Usage;
    }

    ExitStatus PrintHelp(const Verb& inVerb)
    {
        std::cout << inVerb.m_Help << std::flush;
        return ExitStatus::Success;
    }

    // A dot counts as the start of an extension only past the last slash and not directly after
    // it. "a/b.qmr" with ".wav" gives "a/b.wav", but "a.d/b" gives "a.d/b.wav" and "a/.b" gives
    // "a/.b.wav".
    std::string OutputNameBeside(const std::string& inSongPath, const std::string& inExtension)
    {
        const std::size_t slash = inSongPath.find_last_of('/');
        const std::size_t dot = inSongPath.find_last_of('.');
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
        return (hasExtension ? inSongPath.substr(0, dot) : inSongPath) + inExtension;
    }

    ExitStatus WriteOutput(const std::string& inSongPath, const std::string& inOutputPath, const std::vector<std::uint8_t>& inBytes)
    {
        // Has to come before the write, which would otherwise replace the song.
        if (Utility::IsSameFile(inSongPath, inOutputPath))
            return Fail("The output \"" + inOutputPath + "\" would overwrite the song file.");
        if (!Utility::WriteFile(inOutputPath, inBytes.data(), static_cast<long long>(inBytes.size())))
            return Fail("Could not write \"" + inOutputPath + "\".");
        return ExitStatus::Success;
    }

    std::ostream& WrittenReport(const std::string& inOutputPath)
    {
        struct stat output = {};
        struct stat standardOutput = {};
        // Device and inode together identify a file whatever path names it. If either lookup
        // fails, the report goes to standard output.
        const bool toStandardOutput = stat(inOutputPath.c_str(), &output) == 0 && fstat(STDOUT_FILENO, &standardOutput) == 0
                                      && output.st_dev == standardOutput.st_dev && output.st_ino == standardOutput.st_ino;
        return toStandardOutput ? std::cerr : std::cout;
    }
}
