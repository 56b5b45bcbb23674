/*
 * Puts the driver's own byte formats behind the common architecture interface; the class keeps no
 * state, so each call works only on the memory and data passed to it.
 */
#pragma once

// The architecture of the type-0 playback driver.
#include "runtime/editor/driver/idriver_architecture.h"

namespace Editor
{
    class DriverArchitectureQuenmar final : public IDriverArchitecture
    {
    public:
        void SetEmptySequence(Emulation::CPUMemory* inCPUMemory, unsigned short inAddress) override;
        void SetEmptyOrderList(Emulation::CPUMemory* inCPUMemory, unsigned short inAddress) override;
        void PostInitSetPlaybackIndices(std::vector<PlayMarkerInfo>& inPlayMarkerInfos, Emulation::CPUMemory& inCPUMemory, const DriverInfo& inDriverInfo) override;
    };
}
