#pragma once

// One run of the converter on a driver and a source of the test's choosing in a fresh working
// directory, checked against what every run must keep to, however damaged its input.
#include <string>
#include <vector>

namespace TestSupport
{
    using Bytes = std::vector<unsigned char>;

    struct CheckedRunInput
    {
        Bytes m_Driver;
        Bytes m_Source;
        std::string m_SourceName;  // its extension does not matter to the tool
        // When true, "song.qmr" exists before the run with bytes of its own.
        bool m_DestinationExists = false;
        // Given before the file names.
        std::vector<std::string> m_Options;
    };

    struct CheckedRunResult
    {
        int m_ExitStatus = -1;  // -1 when the tool did not exit normally
        std::string m_Errors;
        // Every rule the run broke, one per line; empty for a sound run.
        std::string m_Breaches;
    };

    // Runs the tool as "QMRConverter [options] <source> song.qmr". A sound run exits with 0 after
    // writing a song file whose driver description parses and printing no error, or with 1 after exactly one "ERROR:" or "Song is too
    // complex" message, leaving the directory as it was and an existing song file unchanged; it
    // never reports a sanitizer finding.
    CheckedRunResult RunChecked(const CheckedRunInput& inInput);

    // The number of lines of a standard error text that are failure messages.
    int FailureMessageCount(const std::string& inErrors);
}
