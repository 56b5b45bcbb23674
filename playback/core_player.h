#pragma once

// Plays a song image on the own 6502: init once, then one update call per frame, as the song's
// interrupt routine would, with exact cycle counts and the SID state after every call.
#include <cstdint>

#include "playback/cpu6502.h"
#include "playback/playback_run.h"
#include "playback/song_image.h"

namespace Playback
{
    class CorePlayer
    {
    public:
        // Init may take several frames (clearing its variables); an update must end within its frame.
        static constexpr std::uint64_t InitCycleLimit = 50 * PalCyclesPerFrame;
        static constexpr std::uint64_t UpdateCycleLimit = PalCyclesPerFrame;

        CorePlayer(const SongImage& inImage, const DriverEntryPoints& inEntryPoints);

        CallResult Init(std::uint8_t inInitRow = 0) { return m_Cpu.Call(m_EntryPoints.m_InitAddress, inInitRow, InitCycleLimit); }
        CallResult Update() { return m_Cpu.Call(m_EntryPoints.m_UpdateAddress, 0, UpdateCycleLimit); }

        const SidRegisters& GetSidRegisters() const { return m_Ram.GetSidRegisters(); }
        C64Ram& Ram() { return m_Ram; }
        Cpu6502& Cpu() { return m_Cpu; }

    private:
        DriverEntryPoints m_EntryPoints;
        C64Ram m_Ram;
        Cpu6502 m_Cpu{m_Ram};
    };

    // Init with inInitRow, then inFrameCount updates; stops at the first call that faults, runs
    // past its cycle limit or leaves the stack unbalanced, and says so in m_Failure.
    PlaybackRun PlayInCore(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount,
                           std::uint8_t inInitRow = 0);
}
