/*
 * Runs a song's init and then one update per frame on the emulated 6502, collecting SID registers
 * and cycle counts. A call that fails ends the run early, with the frames before it kept and the
 * reason in m_Failure.
 */
#include "playback/core_player.h"

namespace Playback
{
    CorePlayer::CorePlayer(const SongImage& inImage, const DriverEntryPoints& inEntryPoints) : m_EntryPoints(inEntryPoints)
    {
        m_Ram.Load(inImage.m_LoadAddress, inImage.m_Bytes);
    }

    PlaybackRun PlayInCore(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount,
                           std::uint8_t inInitRow)
    {
        PlaybackRun run;
        CorePlayer player(inImage, inEntryPoints);
        const CallResult init = player.Init(inInitRow);
        // Stored before the check, so a failed init still reports its cycles.
        run.m_InitCycles = init.m_Cycles;
        if (!init.Succeeded())
        {
            run.m_Failure = "init: " + DescribeCall(init);
            return run;
        }

        run.m_Frames.reserve(inFrameCount);
        run.m_UpdateCycles.reserve(inFrameCount);
        for (std::size_t frame = 0; frame < inFrameCount; ++frame)
        {
            const CallResult update = player.Update();
            if (!update.Succeeded())
            {
                run.m_Failure = "update of frame " + std::to_string(frame) + ": " + DescribeCall(update);
                return run;
            }
            // SID state carries over between updates: a register the driver leaves alone this
            // frame shows its last written value.
            run.m_Frames.push_back(player.GetSidRegisters());
            run.m_UpdateCycles.push_back(static_cast<std::uint32_t>(update.m_Cycles));
        }
        return run;
    }
}
