/*
 * Answers the storage queries from a drive list and a home directory fixed at construction, and
 * from the live working directory. One constructor resolves the home directory and delegates to
 * the other, which builds the list and then enters the working directory by its path. The working
 * directory belongs to the whole process, so changing it affects relative paths in other threads
 * too.
 */
#include "foundation/platform/linux/platform_linux.h"

#include "utils/assertion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

namespace Foundation
{
    namespace
    {
        // Collapses runs of "/" to one; a leading "//" before another character stays, as
        // POSIX gives such a root its own meaning.
        std::string CollapseSeparators(const std::string& inPath)
        {
            // "//srv/a" keeps both separators, while "///a" becomes "/a" and a bare "//" becomes
            // "/".
            const bool keepDoubleRoot = inPath.size() > 2 && inPath.compare(0, 2, "//") == 0 && inPath[2] != '/';
            std::string result = keepDoubleRoot ? "//" : "";
            // Starts behind a kept "//", which is already in the result.
            for (std::size_t index = result.size(); index < inPath.size(); ++index)
            {
                if (inPath[index] == '/' && !result.empty() && result.back() == '/')
                    continue;
                result.push_back(inPath[index]);
            }
            return result;
        }

        // The text behind the last "/", empty when the path ends in "/".
        std::string LastElement(const std::string& inPath)
        {
            const std::string path = CollapseSeparators(inPath);
            const std::size_t separator = path.rfind('/');
            return separator == std::string::npos ? path : path.substr(separator + 1);
        }

        // Leaves outPath untouched on failure.
        bool ReadCurrentDirectory(std::string& outPath)
        {
            // pathconf gives -1 when there is no limit or on an error; the maximum then yields a
            // buffer of 4097 bytes. A longer path makes getcwd fail rather than come back cut
            // short.
            const long maximumLength = pathconf(".", _PC_PATH_MAX);
            std::vector<char> buffer(static_cast<std::size_t>(std::max(maximumLength, 4096L)) + 1);
            if (getcwd(buffer.data(), buffer.size()) == nullptr)
                return false;
            outPath = buffer.data();
            return true;
        }

        void ReturnToDirectory(const std::string& inPath)
        {
            // Nothing is left to do when even the way back fails: the caller reports failure anyway.
            [[maybe_unused]] const int result = chdir(inPath.c_str());
        }

        // Whether the directory can be opened and its first entry other than "." and ".." read
        // (an empty directory reads fine).
        bool CanListDirectory(const std::string& inPath)
        {
            DIR* directory = opendir(inPath.c_str());
            if (directory == nullptr)
                return false;
            bool listed = false;
            for (;;)
            {
                // readdir returns null both at the end and on an error, and leaves errno alone at
                // the end, so errno has to be cleared before each call to tell them apart.
                errno = 0;
                const dirent* entry = readdir(directory);
                if (entry == nullptr)
                {
                    listed = errno == 0;
                    break;
                }
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                {
                    listed = true;
                    break;
                }
            }
            // closedir may change errno, which is why the outcome was taken from it beforehand.
            closedir(directory);
            return listed;
        }

        // Makes the directory current again: the path itself when it is a directory (after
        // following a final symbolic link), its parent otherwise.
        void EnterDirectory(const std::string& inPath)
        {
            const std::filesystem::path path = CollapseSeparators(inPath);
            std::error_code error;
            // Looks at the path without following a link; a link is then resolved by the second
            // query, whose error replaces this one.
            std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
            if (!error && std::filesystem::is_symlink(status))
                status = std::filesystem::status(path, error);

            const std::string failure = "Could not enter the working directory \"" + path.string() + "\"";
            // A missing path counts as "not a directory" and leads to the parent; other errors,
            // such as denied access, are thrown.
            const bool notADirectory = error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
            if (error && !notADirectory)
                throw std::system_error(error, failure);

            const std::filesystem::path target = !error && std::filesystem::is_directory(status) ? path : path.parent_path();
            if (chdir(target.c_str()) != 0)
                throw std::system_error(errno, std::generic_category(), failure);
        }
    }

    // The user id and password file matter only when HOME gives nothing.
    PlatformLinux::PlatformLinux(int, char*[])
        : PlatformLinux(FindHomeDirectory(std::getenv("HOME"), getuid(), PasswordFileName))
    {
    }

    // The list order defines the drive indexes: with a home directory there are 2 + 4 + 1 = 7
    // entries and the working directory is number 6; without one there are 3 and it is number 2.
    PlatformLinux::PlatformLinux(const std::string& inHomeDirectory)
        : m_LogicalDrivesList { "/mnt", "/Media" }
        , m_StartupPath(inHomeDirectory)
    {
        // With an empty home the suffixes would turn into an empty name and root paths such as
        // "/Desktop".
        if (!inHomeDirectory.empty())
        {
            for (const char* suffix : { "", "/Desktop", "/Music", "/Documents" })
                m_LogicalDrivesList.push_back(inHomeDirectory + suffix);
        }

        // A path that does not fit with its terminating null throws below.
        char workingDirectory[4096];
        if (getcwd(workingDirectory, sizeof(workingDirectory)) == nullptr)
            throw std::system_error(errno, std::generic_category(), "Could not read the working directory");
        m_LogicalDrivesList.emplace_back(workingDirectory);

        // A successful getcwd does not prove that the directory can be entered by its path; a
        // failure here throws out of the constructor.
        EnterDirectory(workingDirectory);
    }

    std::string PlatformLinux::FindHomeDirectory(const char* inHomeVariable, unsigned int inUserId, const std::string& inPasswordFileName)
    {
        if (inHomeVariable != nullptr && *inHomeVariable != '\0')
            return inHomeVariable;
        // The "e" flag closes the file on exec, so a child process does not inherit it.
        std::FILE* file = std::fopen(inPasswordFileName.c_str(), "re");
        if (file == nullptr)
            return {};
        std::string home;
        // fgetpwent returns storage that its next call overwrites, so the directory is copied into
        // a string and this function must not run in two threads at once.
        while (const passwd* entry = fgetpwent(file))
        {
            if (entry->pw_uid != inUserId)
                continue;
            if (entry->pw_dir != nullptr)
                home = entry->pw_dir;
            break;
        }
        std::fclose(file);
        return home;
    }

    // Keeps the new directory only when it can also be listed; otherwise it tries to go back to
    // the previous one and returns false.
    bool PlatformLinux::Storage_SetCurrentPath(const std::string& inPath) const
    {
        std::string previous;
        // Without a known way back the change is not attempted.
        if (!ReadCurrentDirectory(previous))
            return false;

        if (chdir(CollapseSeparators(inPath).c_str()) != 0)
        {
            ReturnToDirectory(previous);
            return false;
        }

        std::string current;
        // chdir needs search permission but listing needs read permission, so a directory may pass
        // the first step and be refused here.
        if (!ReadCurrentDirectory(current) || !CanListDirectory(current))
        {
            ReturnToDirectory(previous);
            return false;
        }
        return true;
    }

    unsigned int PlatformLinux::Storage_GetLogicalDrivesCount() const
    {
        return static_cast<unsigned int>(m_LogicalDrivesList.size());
    }

    std::string PlatformLinux::Storage_GetLogicalDriveName(unsigned int inLogicalDrive) const
    {
        // The list does not change after construction, so an index below the count stays valid.
        QMR_ASSERT(inLogicalDrive < m_LogicalDrivesList.size());
        return m_LogicalDrivesList[inLogicalDrive];
    }

    bool PlatformLinux::Storage_IsSystemFile(const std::string& inPath) const
    {
        // "/home/u/.config" gives true; "/home/u/.config/" gives false, as its last element is
        // empty.
        const std::string name = LastElement(inPath);
        return !name.empty() && name[0] == '.' && name != "." && name != "..";
    }

    std::string PlatformLinux::Storage_GetStartupPath() const
    {
        // This is the home directory found at construction, not the working directory, and is
        // empty when none was found.
        return m_StartupPath;
    }
}
