/*
 * Callers reach the host system through one abstract interface, so code that needs a lock or a
 * drive name does not depend on the platform class behind it.
 */
#pragma once

// Process-wide services: mutex creation and the storage queries of the host system.

#include <memory>
#include <string>

namespace Foundation
{
    class IMutex;

    class IPlatform
    {
    public:
        virtual ~IPlatform() = default;

        virtual std::shared_ptr<IMutex> CreateMutex() = 0;

        virtual bool Storage_SetCurrentPath(const std::string& inPath) const = 0;
        virtual unsigned int Storage_GetLogicalDrivesCount() const = 0;
        // Indexes run from 0 to one less than Storage_GetLogicalDrivesCount().
        virtual std::string Storage_GetLogicalDriveName(unsigned int inLogicalDrive) const = 0;
        virtual bool Storage_IsSystemFile(const std::string& inPath) const = 0;
        virtual std::string Storage_GetStartupPath() const = 0;
    };
}
