#pragma once

// Runs a program as a child process and collects what it printed and how it ended.
#include <string>
#include <vector>

namespace TestSupport
{
    struct ProgramOutcome
    {
        std::string m_Output;   // standard output
        std::string m_Errors;   // standard error
        int m_ExitStatus = -1;  // -1 when the program did not exit normally
    };

    // Runs the program with the arguments in the working directory (the test's own when empty).
    ProgramOutcome RunProgram(const std::string& inProgram, const std::vector<std::string>& inArguments, const std::string& inWorkingDirectory = {});

    // The same as another user (a test run by root uses this to meet the permission checks that
    // root is exempt from); the user needs access to the program and the working directory.
    ProgramOutcome RunProgramAs(unsigned inUser, const std::string& inProgram, const std::vector<std::string>& inArguments, const std::string& inWorkingDirectory);
}
