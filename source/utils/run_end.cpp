/*
 * Ends a run with a status that also accounts for lost output: the C++ stream and its C stream are
 * flushed and their error states read together. EndRun puts the checked status through the hook,
 * if one is set, and then leaves the process.
 */
#include "utils/run_end.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Utility
{
    namespace
    {
        RunEndHook RunEndHookInForce = nullptr;

        // The C++ streams write through C's stdout and stderr, so a failed write shows in both.
        bool Flushed(std::ostream& inStream, std::FILE* inFile)
        {
            inStream.flush();
            return std::fflush(inFile) == 0 && !std::ferror(inFile) && !inStream.fail();
        }
    }

    const char* UnwrittenStream()
    {
        // Both streams are flushed before either result is looked at, so a broken standard output
        // does not leave error text unsent.
        const bool output = Flushed(std::cout, stdout);
        const bool errors = Flushed(std::cerr, stderr);
        if (!output)
            return "standard output";
        return errors ? nullptr : "standard error";
    }

    ExitStatus WithOutputChecked(ExitStatus inStatus)
    {
        if (Flushed(std::cout, stdout))
            return Flushed(std::cerr, stderr) ? inStatus : ExitStatus::Failure;
        // A status such as Usage (2) is kept, not turned into Failure (1).
        if (inStatus != ExitStatus::Success)
            return inStatus;
        std::cerr << "ERROR: Could not write to standard output.\n";
        Flushed(std::cerr, stderr);
        return ExitStatus::Failure;
    }

    void SetRunEndHook(RunEndHook inHook)
    {
        RunEndHookInForce = inHook;
    }

    void EndRun(ExitStatus inStatus)
    {
        // _Exit need not flush, so every open C output stream is flushed here.
        std::fflush(nullptr);
        const ExitStatus status = WithOutputChecked(inStatus);
        // The hook may throw, in which case the line below is not reached.
        if (RunEndHookInForce != nullptr)
            RunEndHookInForce(status);
        std::_Exit(static_cast<int>(status));
    }
}
