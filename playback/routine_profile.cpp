/*
 * Turns the symbol list into sorted address ranges, runs the song on the emulated CPU with a cycle
 * counter for each address, and sums the counters over each range after every update. The ranges
 * lie end to end from CodeTop to CodeEnd, and a routine has the same index in m_Routines, in each
 * row of m_Frames and in the result of MeanCycles. Cycles spent outside that span enter no figure.
 */
#include "playback/routine_profile.h"

#include <algorithm>
#include <numeric>

#include "playback/core_player.h"

namespace Playback
{
    namespace
    {
        struct Routine
        {
            std::uint32_t m_Address;
            std::uint32_t m_End;  // the next routine's address, or CodeEnd
            std::string m_Name;
        };

        std::vector<Routine> RoutinesOf(const std::map<std::string, std::uint32_t>& inSymbols)
        {
            const auto top = inSymbols.find("CodeTop");
            const auto end = inSymbols.find("CodeEnd");
            std::vector<Routine> routines;
            // An end of 0x10000 is allowed because m_End is exclusive; a higher one would let the
            // ranges reach past the 0x10000 counters in ProfileInCore.
            if (top == inSymbols.end() || end == inSymbols.end() || end->second > 0x10000)
                return routines;
            for (const auto& [name, address] : inSymbols)
                if (address >= top->second && address < end->second)
                    routines.push_back({address, end->second, name});
            std::sort(routines.begin(), routines.end(), [](const Routine& inA, const Routine& inB) { return inA.m_Address < inB.m_Address; });
            // Labels at 0x1000 and 0x1040 with CodeEnd at 0x1100 give 0x1000-0x103F and
            // 0x1040-0x10FF. The last routine keeps CodeEnd, and of labels that share an address
            // all but the last one sorted get an empty range and 0 cycles.
            for (std::size_t routine = 0; routine + 1 < routines.size(); ++routine)
                routines[routine].m_End = routines[routine + 1].m_Address;
            return routines;
        }
    }

    // inFrame must be below m_Frames.size(); it is not checked.
    std::uint32_t RoutineProfile::FrameCycles(std::size_t inFrame) const
    {
        return std::accumulate(m_Frames[inFrame].begin(), m_Frames[inFrame].end(), 0u);
    }

    std::vector<double> RoutineProfile::MeanCycles() const
    {
        std::vector<double> mean(m_Routines.size(), 0.0);
        for (const std::vector<std::uint32_t>& frame : m_Frames)
            for (std::size_t routine = 0; routine < frame.size(); ++routine)
                mean[routine] += frame[routine];
        // Frames of 100 and 140 cycles give 240 / 2 = 120. Without frames the divisor is 1, so the
        // means stay 0.
        for (double& cycles : mean)
            cycles /= m_Frames.empty() ? 1.0 : static_cast<double>(m_Frames.size());
        return mean;
    }

    RoutineProfile ProfileInCore(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount,
                                 const std::map<std::string, std::uint32_t>& inSymbols)
    {
        RoutineProfile profile;
        const std::vector<Routine> routines = RoutinesOf(inSymbols);
        if (routines.empty())
        {
            profile.m_Failure = "the symbol list names no code";
            return profile;
        }
        for (const Routine& routine : routines)
            profile.m_Routines.push_back(routine.m_Name);

        CorePlayer player(inImage, inEntryPoints);
        const CallResult init = player.Init();
        if (!init.Succeeded())
        {
            profile.m_Failure = "init: " + DescribeCall(init);
            return profile;
        }
        std::vector<std::uint32_t> cyclesByAddress(0x10000);
        // Attached only after Init, so that the cycles of init are not recorded.
        player.Cpu().CountCyclesByAddress(&cyclesByAddress);
        for (std::size_t frame = 0; frame < inFrameCount; ++frame)
        {
            // Each frame starts from zero, so its sums hold nothing of earlier frames. Only the
            // span that is summed below needs clearing.
            std::fill(cyclesByAddress.begin() + routines.front().m_Address, cyclesByAddress.begin() + routines.back().m_End, 0);
            const CallResult update = player.Update();
            if (!update.Succeeded())
            {
                profile.m_Failure = "update of frame " + std::to_string(frame) + ": " + DescribeCall(update);
                // Leaves the loop rather than the function, so that the counters are still
                // detached below; the frames profiled so far are kept.
                break;
            }
            std::vector<std::uint32_t> perRoutine(routines.size(), 0);
            for (std::size_t routine = 0; routine < routines.size(); ++routine)
                perRoutine[routine] = std::accumulate(cyclesByAddress.begin() + routines[routine].m_Address,
                                                      cyclesByAddress.begin() + routines[routine].m_End, 0u);
            profile.m_Frames.push_back(perRoutine);
        }
        // The counters are destroyed before the player, which was declared first, so it must not
        // keep a pointer to them.
        player.Cpu().CountCyclesByAddress(nullptr);
        return profile;
    }
}
