#include "utils/file_utils.h"

#include "utils/assertion.h"
#include "utils/c64file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Utility
{
    namespace
    {
        // Closes a file descriptor when it goes out of scope.
        class OpenDescriptor
        {
        public:
            explicit OpenDescriptor(int inDescriptor)
                : m_Descriptor(inDescriptor)
            {
            }
            ~OpenDescriptor()
            {
                if (m_Descriptor >= 0)
                    close(m_Descriptor);
            }
            OpenDescriptor(const OpenDescriptor&) = delete;
            OpenDescriptor& operator=(const OpenDescriptor&) = delete;

            int Get() const { return m_Descriptor; }

        private:
            int m_Descriptor;
        };

        // The size of an open regular file, or -1 when it is no regular file.
        long long RegularFileSize(int inDescriptor)
        {
            struct stat status = {};
            if (inDescriptor < 0 || fstat(inDescriptor, &status) != 0 || !S_ISREG(status.st_mode))
                return -1;
            return static_cast<long long>(status.st_size);
        }

        // Moves all the bytes with read or write, going on after interruptions and partial
        // transfers; false when the file ends first or a call fails.
        template <typename BYTE, typename TRANSFER>
        bool TransferAll(int inDescriptor, BYTE* ioData, long long inDataSize, TRANSFER inTransfer)
        {
            while (inDataSize > 0)
            {
                const ssize_t count = inTransfer(inDescriptor, ioData, static_cast<size_t>(inDataSize));
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    return false;
                ioData += count;
                inDataSize -= count;
            }
            return true;
        }

        struct Destination
        {
            bool m_Exists;
            // A pipe, a device or a socket: written into, as a file put in its place would
            // replace it.
            bool m_IsSpecial;
            // The permission bits a plain create-or-truncate of the destination would leave it with.
            mode_t m_Mode;
        };

        Destination LookUpDestination(const std::string& inFileName)
        {
            struct stat status = {};
            if (stat(inFileName.c_str(), &status) == 0)
                return { true, !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode), static_cast<mode_t>(status.st_mode & 07777) };
            const mode_t mask = umask(0);
            umask(mask);
            return { false, false, static_cast<mode_t>(0666 & ~mask) };
        }

        // A destination that is a symbolic link is replaced at the file it points to, as a
        // plain write through the link would change that file.
        std::string ResolvedDestination(const std::string& inFileName)
        {
            std::error_code error;
            if (!std::filesystem::is_symlink(inFileName, error))
                return inFileName;
            const std::filesystem::path target = std::filesystem::weakly_canonical(inFileName, error);
            return error ? inFileName : target.string();
        }

        bool WriteAll(int inDescriptor, const unsigned char* inData, long long inDataSize)
        {
            return TransferAll(inDescriptor, inData, inDataSize, write);
        }

        bool WriteInto(const std::string& inFileName, const unsigned char* inData, long long inDataSize)
        {
            const int descriptor = open(inFileName.c_str(), O_WRONLY);
            if (descriptor < 0)
                return false;
            const bool written = WriteAll(descriptor, inData, inDataSize);
            const int reason = written ? 0 : errno;
            if (close(descriptor) != 0 && reason == 0)
                return false;
            errno = reason;
            return written;
        }
    }

    bool ReadFile(const std::string& inFileName, int inSizeLimit, std::unique_ptr<unsigned char[]>& outBuffer, long long& outSize)
    {
        // Plain descriptor reads: the file's size comes from one fstat, and its bytes arrive
        // straight in the buffer without a stdio buffer in between.
        const OpenDescriptor file(open(inFileName.c_str(), O_RDONLY | O_CLOEXEC));
        const long long size = RegularFileSize(file.Get());
        if (size < 0)
        {
            outSize = 0;
            return false;
        }
        if (inSizeLimit > 0 && size > inSizeLimit)
            return false;

        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
        if (!buffer || !TransferAll(file.Get(), buffer.get(), size, read))
        {
            outSize = 0;
            return false;
        }
        outBuffer = std::move(buffer);
        outSize = size;
        return true;
    }

    bool WriteFile(const std::string& inFileName, const void* inData, long long inDataSize)
    {
        QMR_ASSERT(inDataSize >= 0);
        QMR_ASSERT(inData != nullptr || inDataSize == 0);

        const std::string destination = ResolvedDestination(inFileName);
        const Destination existing = LookUpDestination(destination);
        if (existing.m_IsSpecial)
            return WriteInto(destination, static_cast<const unsigned char*>(inData), inDataSize);
        // The temporary file lies in the destination's directory, so that renaming it is atomic,
        // and has a short name of its own, so that a long destination name still fits.
        const std::filesystem::path directory = std::filesystem::path(destination).parent_path();
        const std::string pattern = (directory.empty() ? std::filesystem::path(".") : directory).string() + "/.qmr-save-XXXXXX";
        std::vector<char> temporaryName(pattern.begin(), pattern.end());
        temporaryName.push_back('\0');

        const int descriptor = mkstemp(temporaryName.data());
        if (descriptor < 0)
            return false;

        // A file that replaces another reaches the disk before the rename, so that a crash
        // cannot leave the name with neither the old contents nor the new. A new file has no
        // old contents to lose and is spared the wait, which takes longer than a conversion.
        const bool written = fchmod(descriptor, existing.m_Mode) == 0
            && WriteAll(descriptor, static_cast<const unsigned char*>(inData), inDataSize)
            && (!existing.m_Exists || fsync(descriptor) == 0);
        int reason = written ? 0 : errno;
        if (close(descriptor) != 0 && reason == 0)
            reason = errno;
        if (reason == 0 && std::rename(temporaryName.data(), destination.c_str()) == 0)
            return true;
        if (reason == 0)
            reason = errno;

        unlink(temporaryName.data());
        errno = reason;
        return false;
    }

    bool WriteFile(const std::string& inFileName, const std::shared_ptr<C64File>& inFile)
    {
        QMR_ASSERT(inFile != nullptr);
        return WriteFile(inFileName, inFile->GetPRGData(), inFile->GetPRGDataSize());
    }

    bool IsSameFile(const std::string& inFileNameA, const std::string& inFileNameB)
    {
        std::error_code error;
        const std::filesystem::path pathA = std::filesystem::weakly_canonical(inFileNameA, error);
        const bool resolvedA = !error;
        const std::filesystem::path pathB = std::filesystem::weakly_canonical(inFileNameB, error);
        if (resolvedA && !error && pathA == pathB)
            return true;
        return std::filesystem::equivalent(inFileNameA, inFileNameB, error) && !error;
    }
}
