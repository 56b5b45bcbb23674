#pragma once

// The Linux platform: the common mutex creation plus storage queries answered by the POSIX
// user and directory services (logical drive list, start-up path, hidden files, current
// directory).
#include "foundation/platform/platform.h"

#include <string>
#include <vector>

namespace Foundation
{
    class PlatformLinux final : public Platform
    {
    public:
        // Takes the home directory from HOME, or from the password entry of the real user when
        // HOME is unset or empty; the arguments of the process are not consulted.
        PlatformLinux(int inArgumentCount, char* inArguments[]);
        // Takes the given home directory, or none when it is empty.
        explicit PlatformLinux(const std::string& inHomeDirectory);

        // Construction throws std::system_error when the working directory cannot be read or
        // entered again; it leaves the process in the directory it was started in.

        bool Storage_SetCurrentPath(const std::string& inPath) const override;
        unsigned int Storage_GetLogicalDrivesCount() const override;
        std::string Storage_GetLogicalDriveName(unsigned int inLogicalDrive) const override;
        bool Storage_IsSystemFile(const std::string& inPath) const override;
        std::string Storage_GetStartupPath() const override;

        static constexpr const char* PasswordFileName = "/etc/passwd";

        // The home directory: the value of HOME when it is set and not empty, otherwise the one
        // in the first entry of the user id in a password file, or empty when there is none. The
        // file is read directly rather than through the name service switch, which would load
        // shared libraries into the statically linked tool (and crashes there for a user id that
        // the file does not list).
        static std::string FindHomeDirectory(const char* inHomeVariable, unsigned int inUserId, const std::string& inPasswordFileName);

    private:
        std::vector<std::string> m_LogicalDrivesList;
        std::string m_StartupPath;
    };
}
