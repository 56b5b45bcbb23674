#include "converter/batch_run.h"

#include "utils/file_utils.h"
#include "utils/run_end.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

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

        // The reason not to start a conversion, or nothing when it may run.
        std::string RefusalOf(const Conversion& inConversion, const std::vector<Conversion>& inConversions)
        {
            if (!inConversion.m_DestinationTakenBy.empty())
                return "ERROR: \"" + inConversion.m_Destination + "\" is the song file of \"" + inConversion.m_DestinationTakenBy
                    + "\" already; \"" + inConversion.m_Source + "\" is not converted.";
            for (const Conversion& other : inConversions)
            {
                if (&other != &inConversion && Utility::IsSameFile(inConversion.m_Destination, other.m_Source))
                    return "ERROR: The destination file \"" + inConversion.m_Destination + "\" is the source file \"" + other.m_Source + "\".";
            }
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
        std::size_t converted = 0;
        for (const Conversion& conversion : inConversions)
        {
            std::cout << (&conversion == &inConversions.front() ? "" : "\n") << "== " << conversion.m_Source << " -> " << conversion.m_Destination << "\n" << std::flush;
            const std::string refusal = RefusalOf(conversion, inConversions);
            if (!refusal.empty())
                Refuse(refusal);
            else if (Converted(conversion, inConvert))
                ++converted;
        }
        std::cout << "\nConverted " << converted << " of " << inConversions.size() << " files.\n" << std::flush;
        return converted == inConversions.size();
    }
}
