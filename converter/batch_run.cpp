#include "converter/batch_run.h"

#include "utils/run_end.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Converter
{
    namespace
    {
        void Refuse(const std::string& inMessage)
        {
            std::cerr << inMessage << "\n" << std::flush;
        }

        // The sources of the run by the file they are, to find a song file that is one of them
        // (by another name, too) with one look-up each.
        using FileIdentity = std::pair<dev_t, ino_t>;
        using SourceFiles = std::map<FileIdentity, std::string>;

        std::optional<FileIdentity> IdentityOf(const std::string& inName)
        {
            struct stat status = {};
            if (stat(inName.c_str(), &status) != 0)
                return std::nullopt;
            return FileIdentity { status.st_dev, status.st_ino };
        }

        SourceFiles SourceFilesOf(const std::vector<Conversion>& inConversions)
        {
            SourceFiles sources;
            for (const Conversion& conversion : inConversions)
            {
                if (const std::optional<FileIdentity> identity = IdentityOf(conversion.m_Source))
                    sources.emplace(*identity, conversion.m_Source);
            }
            return sources;
        }

        // The reason not to start a conversion, or nothing when it may run. A song file that is
        // its own source is left to the conversion, which says so itself.
        std::string RefusalOf(const Conversion& inConversion, const SourceFiles& inSources)
        {
            if (!inConversion.m_DestinationTakenBy.empty())
                return "ERROR: \"" + inConversion.m_Destination + "\" is the song file of \"" + inConversion.m_DestinationTakenBy
                    + "\" already; \"" + inConversion.m_Source + "\" is not converted.";
            const std::optional<FileIdentity> destination = IdentityOf(inConversion.m_Destination);
            const auto source = destination ? inSources.find(*destination) : inSources.end();
            if (source != inSources.end() && IdentityOf(inConversion.m_Source) != destination)
                return "ERROR: The destination file \"" + inConversion.m_Destination + "\" is the source file \"" + source->second + "\".";
            return {};
        }

        // Runs one conversion in a child process; true when it ended with status 0.
        bool Converted(const Conversion& inConversion, const std::function<void(const Conversion&)>& inConvert)
        {
            // Nothing may stay buffered, or the child would print it a second time.
            std::cout.flush();
            std::cerr.flush();
            std::fflush(nullptr);

            const pid_t child = fork();
            if (child < 0)
            {
                Refuse("ERROR: Could not start the conversion of \"" + inConversion.m_Source + "\".");
                return false;
            }
            if (child == 0)
            {
                inConvert(inConversion);
                Utility::EndRun(Utility::ExitStatus::Success);
            }

            int status = 0;
            while (waitpid(child, &status, 0) < 0)
            {
                if (errno != EINTR)
                    return false;
            }
            if (WIFSIGNALED(status))
                Refuse("ERROR: The conversion of \"" + inConversion.m_Source + "\" ended abnormally (signal " + std::to_string(WTERMSIG(status)) + ").");
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }

    bool RunBatch(const std::vector<Conversion>& inConversions, const std::function<void(const Conversion&)>& inConvert)
    {
        const SourceFiles sources = SourceFilesOf(inConversions);
        std::size_t converted = 0;
        for (const Conversion& conversion : inConversions)
        {
            std::cout << (&conversion == &inConversions.front() ? "" : "\n") << "== " << conversion.m_Source << " -> " << conversion.m_Destination << "\n" << std::flush;
            const std::string refusal = RefusalOf(conversion, sources);
            if (!refusal.empty())
                Refuse(refusal);
            else if (Converted(conversion, inConvert))
                ++converted;
        }
        std::cout << "\nConverted " << converted << " of " << inConversions.size() << " files.\n" << std::flush;
        return converted == inConversions.size();
    }
}
