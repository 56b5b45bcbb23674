#pragma once

// The one way a run ends early: flush both streams and leave at once with the given status,
// without unwinding what is still alive (nothing has been written by then).
namespace Utility
{
    enum class ExitStatus : int
    {
        Success = 0,
        Failure = 1,
        Usage = 2
    };

    // Called by EndRun, after the streams were flushed, in place of leaving the process. A
    // program that runs conversions in-process (a fuzz target) sets one that throws, so that
    // the run unwinds back to it; a hook that returns leaves the process as if none were set.
    using RunEndHook = void (*)(ExitStatus inStatus);
    void SetRunEndHook(RunEndHook inHook);

    [[noreturn]] void EndRun(ExitStatus inStatus);

    // Ends a run after its failure message ("ERROR: ...", "Song is too complex ...") has been written.
    [[noreturn]] inline void EndFailedRun() { EndRun(ExitStatus::Failure); }

    // Flushes both streams; the name of the first whose writes failed ("standard output" or
    // "standard error"), or null when everything written so far arrived.
    const char* UnwrittenStream();

    // The status to end with: a run whose output could not be written has failed (said on
    // standard error when that still works and no other failure was reported).
    ExitStatus WithOutputChecked(ExitStatus inStatus);
}
