#pragma once

// A fresh directory below /tmp for one test, removed with everything in it at the end.
#include <cstddef>
#include <string>
#include <vector>

namespace TestSupport
{
    class TempDirectory
    {
    public:
        TempDirectory();
        ~TempDirectory();

        TempDirectory(const TempDirectory&) = delete;
        TempDirectory& operator=(const TempDirectory&) = delete;

        const std::string& GetPath() const { return m_Path; }
        // The absolute name of an entry (which need not exist).
        std::string PathOf(const std::string& inName) const;

        // Writes a file below the directory, creating the directories on its way.
        std::string WriteFile(const std::string& inName, const std::vector<unsigned char>& inBytes) const;
        std::string WriteFile(const std::string& inName, const std::string& inText) const;
        // The names of all entries directly inside the directory, sorted.
        std::vector<std::string> ListNames() const;

    private:
        std::string m_Path;
    };

    // Makes a directory the current one for as long as it lives, then returns to the old one.
    class CurrentDirectoryChange
    {
    public:
        explicit CurrentDirectoryChange(const std::string& inPath);
        ~CurrentDirectoryChange();

        CurrentDirectoryChange(const CurrentDirectoryChange&) = delete;
        CurrentDirectoryChange& operator=(const CurrentDirectoryChange&) = delete;

    private:
        std::string m_Previous;
    };

    // The whole content of a file; empty when it cannot be read.
    std::vector<unsigned char> ReadWholeFile(const std::string& inFileName);

    // File content in which no two nearby bytes repeat, so that a shifted or cut copy shows.
    std::vector<unsigned char> PatternBytes(std::size_t inSize);
}
