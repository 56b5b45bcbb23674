#pragma once

// Whole-file helpers: read a file into one buffer, write a buffer so that the destination is
// either replaced completely or left as it was, and tell whether two names denote one file.
#include <memory>
#include <string>

namespace Utility
{
    class C64File;

    // Reads the whole file into a new buffer. A limit of 0 or less means no limit; a file
    // longer than a positive limit is refused and leaves both out-arguments as they were.
    // A file that cannot be opened, is not a regular file or cannot be read completely gives
    // false with the size set to 0.
    bool ReadFile(const std::string& inFileName, int inSizeLimit, std::unique_ptr<unsigned char[]>& outBuffer, long long& outSize);

    // Writes the bytes to a temporary file beside the destination and renames it into place; a
    // destination that is a pipe or a device is written into. False when any step fails, with
    // errno telling why; the destination is then untouched and no temporary file remains.
    bool WriteFile(const std::string& inFileName, const void* inData, long long inDataSize);

    // Writes the file image as a PRG file, as safely as the byte buffer above.
    bool WriteFile(const std::string& inFileName, const std::shared_ptr<C64File>& inFile);

    // True when both names resolve to the same path, or name existing files with the same
    // device and inode.
    bool IsSameFile(const std::string& inFileNameA, const std::string& inFileNameB);
}
