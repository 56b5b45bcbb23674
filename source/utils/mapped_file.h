#pragma once

// A whole file to read from, mapped into memory rather than copied: the pages a reader never
// touches cost nothing. A file that cannot be mapped is read into a buffer instead.
#include <memory>
#include <string>

namespace Utility
{
    class MappedFile final
    {
    public:
        // False when the file cannot be opened, is no regular file or cannot be read. While a
        // mapping is open, a file cut short by someone else ends the run with a message
        // instead of a crash on the pages that are gone.
        bool Open(const std::string& inFileName);

        MappedFile() = default;
        ~MappedFile();

        MappedFile(const MappedFile&) = delete;
        MappedFile& operator=(const MappedFile&) = delete;

        // The file's bytes (null for an empty file) and their count.
        const unsigned char* GetData() const { return m_Data; }
        long long GetSize() const { return m_Size; }

    private:
        void Close();

        const unsigned char* m_Data = nullptr;
        long long m_Size = 0;
        void* m_Mapping = nullptr;
        std::unique_ptr<unsigned char[]> m_Buffer;
    };
}
