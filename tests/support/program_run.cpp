/*
 * Forks a child whose standard output and errors go into two pipes, reads both to their end and
 * then collects the exit status. Waiting before reading could hang, since a child blocks once a
 * pipe is full. A failure in the child before the program starts shows as exit status 127, while
 * failures in the parent throw.
 */
#include "support/program_run.h"

#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{
    namespace
    {
        constexpr long SameUser = -1;

        [[noreturn]] void RunChild(long inUser, const std::string& inProgram, const std::vector<std::string>& inArguments, const std::string& inWorkingDirectory, int inOutput, int inErrors)
        {
            // The duplicates lose the close-on-exec flag and stay open in the program; the
            // original pipe ends close at execv.
            if (dup2(inOutput, STDOUT_FILENO) < 0 || dup2(inErrors, STDERR_FILENO) < 0)
                _exit(127);
            if (inUser != SameUser)
            {
                const uid_t user = static_cast<uid_t>(inUser);
                // The groups go first, because after setuid the process may no longer have the
                // right to change them. The user number also serves as the group number.
                if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)
                    _exit(127);
            }
            // This comes after the user change, so that user needs access to the directory. A
            // relative program path is resolved from here.
            if (!inWorkingDirectory.empty() && chdir(inWorkingDirectory.c_str()) != 0)
                _exit(127);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(inProgram.c_str()));
            for (const std::string& argument : inArguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            // There is no search through PATH, and execv returns only when it fails. _exit then
            // ends the child without flushing stream buffers copied from the parent.
            execv(inProgram.c_str(), argv.data());
            _exit(127);
        }

        // Reads both pipes until the child has closed them.
        void Collect(int inOutput, int inErrors, ProgramOutcome& ioOutcome)
        {
            pollfd streams[2] = { { inOutput, POLLIN, 0 }, { inErrors, POLLIN, 0 } };
            std::string* texts[2] = { &ioOutcome.m_Output, &ioOutcome.m_Errors };
            int open = 2;
            while (open > 0)
            {
                // Both pipes are watched together, as reading one to its end could leave the child
                // stuck writing to the other.
                if (poll(streams, 2, -1) < 0)
                    throw std::runtime_error("poll failed");
                for (int index = 0; index < 2; ++index)
                {
                    if (streams[index].fd < 0 || streams[index].revents == 0)
                        continue;
                    char buffer[4096];
                    const ssize_t count = read(streams[index].fd, buffer, sizeof(buffer));
                    if (count > 0)
                    {
                        texts[index]->append(buffer, static_cast<std::size_t>(count));
                        continue;
                    }
                    // A count of 0 is the end of the stream, and a read error is treated alike.
                    // Poll skips the negative descriptor from then on.
                    close(streams[index].fd);
                    streams[index].fd = -1;
                    --open;
                }
            }
        }

        ProgramOutcome Run(long inUser, const std::string& inProgram, const std::vector<std::string>& inArguments, const std::string& inWorkingDirectory)
        {
            int output[2];
            int errors[2];
            if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0)
                throw std::runtime_error("pipe failed");

            const pid_t child = fork();
            if (child < 0)
                throw std::runtime_error("fork failed");
            if (child == 0)
                RunChild(inUser, inProgram, inArguments, inWorkingDirectory, output[1], errors[1]);

            // A pipe reports its end only when every write end is closed, so Collect would never
            // finish while the parent kept these.
            close(output[1]);
            close(errors[1]);
            ProgramOutcome outcome;
            Collect(output[0], errors[0], outcome);

            int status = 0;
            if (waitpid(child, &status, 0) != child)
                throw std::runtime_error("waitpid failed");
            // A child ended by a signal has no exit code; -1 cannot be mistaken for one, as those
            // are 0 to 255.
            outcome.m_ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return outcome;
        }
    }

    ProgramOutcome RunProgram(const std::string& inProgram, const std::vector<std::string>& inArguments, const std::string& inWorkingDirectory)
    {
        return Run(SameUser, inProgram, inArguments, inWorkingDirectory);
    }

    ProgramOutcome RunProgramAs(unsigned inUser, const std::string& inProgram, const std::vector<std::string>& inArguments, const std::string& inWorkingDirectory)
    {
        return Run(static_cast<long>(inUser), inProgram, inArguments, inWorkingDirectory);
    }
}
