/*
 * Creates a uniquely named directory, writes and lists files in it, and removes it when the object
 * dies; further helpers switch the current directory, read files back and make test content. Both
 * destructors use the error_code overloads of the filesystem calls, so a failed cleanup is ignored
 * instead of throwing from a destructor.
 */
#include "support/temp_directory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <stdlib.h>

namespace TestSupport
{
    TempDirectory::TempDirectory()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qmr-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot create a temporary directory");
        m_Path = pattern;
    }

    TempDirectory::~TempDirectory()
    {
        std::error_code error;
        // A test may have taken permissions away from the directory, and without them its entries
        // could not be listed or deleted.
        std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(m_Path, error);
    }

    std::string TempDirectory::PathOf(const std::string& inName) const
    {
        return m_Path + "/" + inName;
    }

    std::string TempDirectory::WriteFile(const std::string& inName, const std::vector<unsigned char>& inBytes) const
    {
        const std::filesystem::path path = PathOf(inName);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(inBytes.data()), static_cast<std::streamsize>(inBytes.size()));
        // This also catches a file that could not be opened, as writing to it leaves the stream
        // failed.
        if (!file)
            throw std::runtime_error("cannot write " + path.string());
        return path.string();
    }

    std::string TempDirectory::WriteFile(const std::string& inName, const std::string& inText) const
    {
        return WriteFile(inName, std::vector<unsigned char>(inText.begin(), inText.end()));
    }

    std::vector<std::string> TempDirectory::ListNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Path))
            names.push_back(entry.path().filename().string());
        // The directory iterator gives no fixed order, so sorting makes the result comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The old path is stored before the change. If the change throws, the destructor does not run,
    // and the current directory is still the old one.
    CurrentDirectoryChange::CurrentDirectoryChange(const std::string& inPath)
        : m_Previous(std::filesystem::current_path().string())
    {
        std::filesystem::current_path(inPath);
    }

    CurrentDirectoryChange::~CurrentDirectoryChange()
    {
        std::error_code error;
        std::filesystem::current_path(m_Previous, error);
    }

    std::vector<unsigned char> ReadWholeFile(const std::string& inFileName)
    {
        std::ifstream file(inFileName, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::vector<unsigned char> PatternBytes(std::size_t inSize)
    {
        std::vector<unsigned char> bytes(inSize);
        // Steps of 7 pass through all 256 values before one repeats, and index / 256 shifts each
        // following block by one: byte 0 is 0, byte 256 is 1.
        for (std::size_t index = 0; index < inSize; ++index)
            bytes[index] = static_cast<unsigned char>(index * 7 + index / 256);
        return bytes;
    }
}
