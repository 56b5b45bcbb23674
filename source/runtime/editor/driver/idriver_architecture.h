#pragma once

// How the host treats one family of playback drivers: the byte patterns of empty music data and
// the driver variables that start playback part way into a song.
#include <vector>

namespace Emulation
{
    class CPUMemory;
}

namespace Editor
{
    class DriverInfo;

    class IDriverArchitecture
    {
    public:
        // The playback position of one track, in the order the architecture hands it to the driver.
        struct PlayMarkerInfo
        {
            unsigned char m_Bytes[8];
        };

        virtual ~IDriverArchitecture() = default;

        virtual void SetEmptySequence(Emulation::CPUMemory* inCPUMemory, unsigned short inAddress) = 0;
        virtual void SetEmptyOrderList(Emulation::CPUMemory* inCPUMemory, unsigned short inAddress) = 0;
        virtual void PostInitSetPlaybackIndices(std::vector<PlayMarkerInfo>& inPlayMarkerInfos, Emulation::CPUMemory& inCPUMemory, const DriverInfo& inDriverInfo) = 0;
    };
}
