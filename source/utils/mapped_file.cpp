/*
 * Gives read access to a regular file through one pointer and one size, backed by a private
 * read-only mapping or, when mmap fails, by a heap copy from ReadFile. m_Mapping is set for a
 * mapping alone, so Close can tell which backing it has to undo. One SIGBUS handler serves all
 * mappings of the process: the first to open installs it and the last to close puts the former
 * action back.
 */
#include "utils/mapped_file.h"

#include "utils/file_utils.h"
#include "utils/run_end.h"

#include <csignal>
#include <cstddef>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Utility
{
    namespace
    {
        // A mapped page whose part of the file was cut away raises SIGBUS when it is read. The
        // handler can only write what was prepared for it, so the message is made at mapping.
        std::string CutShortMessage;
        int OpenMappingCount = 0;
        struct sigaction PreviousBusErrorAction;

        // A signal may arrive in the middle of any library call, so only write and _exit are used,
        // both async-signal-safe. _exit runs no destructors and flushes no stdio buffers.
        extern "C" void OnBusError(int)
        {
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, CutShortMessage.data(), CutShortMessage.size());
            _exit(static_cast<int>(ExitStatus::Failure));
        }

        void CatchBusErrors(const std::string& inFileName)
        {
            CutShortMessage = "\nERROR: The file \"" + inFileName + "\" was cut short while it was read.\n";
            // Installing again for a second mapping would store OnBusError itself as the previous
            // action, and the real one would be lost.
            if (OpenMappingCount++ > 0)
                return;
            struct sigaction action = {};
            action.sa_handler = OnBusError;
            sigemptyset(&action.sa_mask);
            sigaction(SIGBUS, &action, &PreviousBusErrorAction);
        }

        void ReleaseBusErrors()
        {
            if (--OpenMappingCount == 0)
                sigaction(SIGBUS, &PreviousBusErrorAction, nullptr);
        }
    }

    MappedFile::~MappedFile()
    {
        Close();
    }

    bool MappedFile::Open(const std::string& inFileName)
    {
        // Lets one object open several files in turn, and leaves it empty when the new file fails.
        Close();
        const int descriptor = open(inFileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return false;

        struct stat status = {};
        const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
        const std::size_t size = regular ? static_cast<std::size_t>(status.st_size) : 0;
        // mmap rejects a length of 0, so an empty file skips it and succeeds below with null data.
        void* mapping = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0) : MAP_FAILED;
        // A mapping stays valid after its descriptor is closed.
        close(descriptor);
        if (!regular)
            return false;
        if (size == 0)
            return true;

        // A file system that cannot map the file still lets it be read.
        if (mapping == MAP_FAILED)
        {
            if (!ReadFile(inFileName, 0, m_Buffer, m_Size))
                return false;
            m_Data = m_Buffer.get();
            return true;
        }

        CatchBusErrors(inFileName);
        m_Mapping = mapping;
        m_Data = static_cast<const unsigned char*>(mapping);
        m_Size = static_cast<long long>(size);
        return true;
    }

    void MappedFile::Close()
    {
        if (m_Mapping != nullptr)
        {
            // Needs m_Size, so the fields are reset afterwards.
            munmap(m_Mapping, static_cast<std::size_t>(m_Size));
            ReleaseBusErrors();
        }
        m_Mapping = nullptr;
        m_Buffer.reset();
        m_Data = nullptr;
        m_Size = 0;
    }
}
