/*
 * Runs the converter once in a fresh directory and collects broken rules as text instead of
 * stopping at the first. RunChecked lays out the input files, notes the directory's names, starts
 * the program and chooses the checks by exit status: 1 leads to CheckFailedRun, 0 to
 * CheckSuccessfulRun, and anything else is a breach in itself. The checks write to one shared
 * stream, whose text becomes the result.
 */
#include "support/checked_run.h"

#include "runtime/editor/driver/driver_info.h"
#include "support/program_run.h"
#include "support/temp_directory.h"
#include "utils/c64file.h"

#include <sstream>

namespace TestSupport
{
    namespace
    {
        const std::string DestinationName = "song.qmr";
        const Bytes ExistingDestination = { 0x01, 0x08, 'o', 'l', 'd', 0x00, 0xff };

        bool StartsWith(const std::string& inText, const std::string& inStart)
        {
            return inText.compare(0, inStart.size(), inStart) == 0;
        }

        void CheckFailedRun(const CheckedRunInput& inInput, const CheckedRunResult& inResult, const TempDirectory& inWork, const std::vector<std::string>& inNamesBefore,
                            std::ostringstream& ioBreaches)
        {
            const int messages = FailureMessageCount(inResult.m_Errors);
            if (messages != 1)
                ioBreaches << "status 1 with " << messages << " failure messages\n";
            if (inWork.ListNames() != inNamesBefore)
                ioBreaches << "the directory changed\n";
            // The listing compares names only, so changed contents under the same name have to be
            // looked for separately.
            if (inInput.m_DestinationExists && ReadWholeFile(inWork.PathOf(DestinationName)) != ExistingDestination)
                ioBreaches << "the existing song file changed\n";
        }

        // A song file is a driver image itself: it loads again only while its description parses.
        bool ParsesAsDriver(const Bytes& inSongFile)
        {
            const auto file = Utility::C64File::CreateFromPRGData(inSongFile.data(), static_cast<unsigned int>(inSongFile.size()));
            if (file == nullptr)
                return false;
            Editor::DriverInfo info;
            info.Parse(*file);
            return info.IsValid();
        }

        void CheckSuccessfulRun(const CheckedRunResult& inResult, const TempDirectory& inWork, std::ostringstream& ioBreaches)
        {
            if (FailureMessageCount(inResult.m_Errors) != 0)
                ioBreaches << "status 0 after a failure message\n";
            const Bytes song_file = ReadWholeFile(inWork.PathOf(DestinationName));
            // The first two bytes of a PRG are its load address, so a file of at most 2 bytes
            // holds no data.
            if (song_file.size() <= 2)
                ioBreaches << "status 0 without a song file\n";
            else if (!ParsesAsDriver(song_file))
                ioBreaches << "status 0 with a song file whose driver description does not parse\n";
        }
    }

    int FailureMessageCount(const std::string& inErrors)
    {
        std::istringstream lines(inErrors);
        int count = 0;
        for (std::string line; std::getline(lines, line);)
        {
            // Only the start of a line counts, so a message that repeats "ERROR:" further along is
            // still one message.
            if (StartsWith(line, "ERROR:") || StartsWith(line, "Song is too complex"))
                ++count;
        }
        return count;
    }

    CheckedRunResult RunChecked(const CheckedRunInput& inInput)
    {
        TempDirectory work;
        work.WriteFile("drivers/qmrdriver11_00.prg", inInput.m_Driver);
        work.WriteFile(inInput.m_SourceName, inInput.m_Source);
        if (inInput.m_DestinationExists)
            work.WriteFile(DestinationName, ExistingDestination);
        // Taken after the inputs are in place and before the program starts, so the run's own
        // changes are what a later comparison shows.
        const std::vector<std::string> names_before = work.ListNames();

        std::vector<std::string> arguments = inInput.m_Options;
        arguments.insert(arguments.end(), { inInput.m_SourceName, DestinationName });
        const ProgramOutcome outcome = RunProgram(QMR_CONVERTER_PATH, arguments, work.GetPath());
        CheckedRunResult result;
        result.m_ExitStatus = outcome.m_ExitStatus;
        result.m_Errors = outcome.m_Errors;

        std::ostringstream breaches;
        // Searched for whatever the exit status, so a sanitizer finding is listed alongside other
        // breaches.
        if (outcome.m_Errors.find("Sanitizer") != std::string::npos || outcome.m_Errors.find("runtime error:") != std::string::npos)
            breaches << "a sanitizer finding\n";
        if (outcome.m_ExitStatus == 1)
            CheckFailedRun(inInput, result, work, names_before, breaches);
        else if (outcome.m_ExitStatus == 0)
            CheckSuccessfulRun(result, work, breaches);
        else
            breaches << "ended with status " << outcome.m_ExitStatus << " (-1: by a signal)\n";
        result.m_Breaches = breaches.str();
        // The error text is added only when a rule was broken, since an empty m_Breaches is what
        // marks a sound run.
        if (!result.m_Breaches.empty())
            result.m_Breaches += "standard error:\n" + outcome.m_Errors;
        return result;
    }
}
