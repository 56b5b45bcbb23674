#include "playback/sidplayfp_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "playback/psid_file.h"
#include "playback/sidplayfp_session.h"
#include "utils/assertion.h"

namespace Playback
{
    namespace
    {
        // Written only by the wrapper: 1 while update runs, and the count of finished updates.
        constexpr std::uint8_t BusyRegister = 0x1E;
        constexpr std::uint8_t CountRegister = 0x1F;

        // The wrappers must stay in RAM that the play routine's memory configuration shows.
        constexpr std::uint32_t WrapperAreaEnd = 0xD000;

        struct Wrappers
        {
            SongImage m_Image;  // the song image with the wrappers behind it
            std::uint16_t m_InitAddress = 0;
            std::uint16_t m_UpdateAddress = 0;
        };

        // Init wrapper: PHA; LDA #0; LDX #$1F; STA $D400,X; DEX; BPL *-4; PLA; JMP init. It sets
        // every SID register to its power-on 0, which libsidplayfp does not record by itself.
        // Update wrapper: LDA #1; STA $D41E; JSR update; INC count; LDA count; STA $D41F; LDA #0;
        // STA $D41E; RTS. Then the count byte.
        std::optional<Wrappers> AppendWrappers(const SongImage& inImage, const DriverEntryPoints& inEntryPoints)
        {
            const auto low = [](std::uint32_t inWord) { return static_cast<std::uint8_t>(inWord); };
            const auto high = [](std::uint32_t inWord) { return static_cast<std::uint8_t>(inWord >> 8); };
            const std::uint32_t init = inImage.m_LoadAddress + static_cast<std::uint32_t>(inImage.m_Bytes.size());
            std::vector<std::uint8_t> code = {0x48, 0xA9, 0x00, 0xA2, 0x1F, 0x9D, 0x00, 0xD4, 0xCA, 0x10, 0xFA, 0x68,
                                              0x4C, low(inEntryPoints.m_InitAddress), high(inEntryPoints.m_InitAddress)};
            const std::uint32_t update = init + static_cast<std::uint32_t>(code.size());
            constexpr std::uint32_t UpdateWrapperSize = 23;
            const std::uint32_t count = update + UpdateWrapperSize;
            code.insert(code.end(), {0xA9, 0x01, 0x8D, BusyRegister, 0xD4,
                                     0x20, low(inEntryPoints.m_UpdateAddress), high(inEntryPoints.m_UpdateAddress),
                                     0xEE, low(count), high(count),
                                     0xAD, low(count), high(count),
                                     0x8D, CountRegister, 0xD4,
                                     0xA9, 0x00, 0x8D, BusyRegister, 0xD4,
                                     0x60});
            QMR_ASSERT(init + code.size() == count);
            code.push_back(0x00);
            if (init + code.size() > WrapperAreaEnd)
                return std::nullopt;
            Wrappers wrappers{inImage, static_cast<std::uint16_t>(init), static_cast<std::uint16_t>(update)};
            wrappers.m_Image.m_Bytes.insert(wrappers.m_Image.m_Bytes.end(), code.begin(), code.end());
            return wrappers;
        }

        // libsidplayfp runs its machine in slices of about 5000 cycles per play() call; asking for
        // the samples of one slice reads the registers about four times a frame, so that at least
        // one read falls between any two update calls.
        constexpr unsigned SamplesPerRead = RenderedPlayback::SamplesPerRead;
        using Slice = std::array<std::int16_t, SamplesPerRead>;
        // Reads in a row without a new finished update before the run counts as stuck.
        constexpr unsigned ReadsWithoutProgressLimit = 64;

        // Adds the slice's samples (full scale 1) and their squares.
        void AddSlice(const Slice& inSlice, double& inSum, double& inSquares)
        {
            for (const std::int16_t sample : inSlice)
            {
                inSum += sample / 32768.0;
                inSquares += (sample / 32768.0) * (sample / 32768.0);
            }
        }

        // Plays inFrameCount frames; with a voice given, only that voice is heard and the run
        // records each frame's loudness from the slices that end after its update and before
        // the next one.
        // With inRendering set, it keeps every sample and where each update came.
        PlaybackRun Play(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount, std::optional<int> inVoice,
                         RenderedPlayback* inRendering = nullptr)
        {
            PlaybackRun run;
            const std::optional<Wrappers> wrappers = AppendWrappers(inImage, inEntryPoints);
            if (!wrappers)
            {
                run.m_Failure = "no room behind the image for the init and update wrappers";
                return run;
            }
            SidplayfpSession session(MakePsid(wrappers->m_Image, wrappers->m_InitAddress, wrappers->m_UpdateAddress), {RenderedPlayback::SampleRate});
            run.m_Failure = session.Start();
            if (!run.Completed())
                return run;
            if (inVoice)
                session.HearOnly(*inVoice);

            // The last frame sounds until the update after it.
            const std::size_t framesToPlay = inVoice ? inFrameCount + 1 : inFrameCount;
            struct Sums
            {
                double m_Sum = 0.0;
                double m_Squares = 0.0;
                unsigned m_Count = 0;
            };
            std::vector<Sums> sums;
            Slice slice{};
            const auto addSlice = [&]() {
                if (!inVoice || run.m_Frames.empty())
                    return;
                sums.resize(run.m_Frames.size());
                AddSlice(slice, sums.back().m_Sum, sums.back().m_Squares);
                sums.back().m_Count += SamplesPerRead;
            };
            unsigned readsWithoutProgress = 0;
            std::size_t samplesAtLastRead = 0;
            while (run.m_Frames.size() < framesToPlay)
            {
                session.Play(slice.data(), slice.size());
                const std::array<std::uint8_t, 32> registers = session.ReadRegisters();
                const std::size_t samplesBeforeRead = samplesAtLastRead;
                if (inRendering != nullptr)
                {
                    inRendering->m_Samples.insert(inRendering->m_Samples.end(), slice.begin(), slice.end());
                    samplesAtLastRead = inRendering->m_Samples.size();
                }
                const unsigned finished = static_cast<std::uint8_t>(registers[CountRegister] - run.m_Frames.size());
                const bool between = registers[BusyRegister] == 0;
                if (between && finished > 1)
                {
                    run.m_Failure = "the state after update " + std::to_string(run.m_Frames.size() + 1) + " was never seen";
                    return run;
                }
                if (between && finished == 1)
                {
                    SidRegisters frame;
                    std::copy_n(registers.begin(), SidRegisterCount, frame.m_Bytes.begin());
                    run.m_Frames.push_back(frame);
                    if (inRendering != nullptr)
                        inRendering->m_SamplesBeforeUpdate.push_back(samplesBeforeRead);
                    readsWithoutProgress = 0;
                    addSlice();
                    continue;
                }
                addSlice();
                if (++readsWithoutProgress == ReadsWithoutProgressLimit)
                {
                    const std::string update = "update " + std::to_string(run.m_Frames.size() + 1);
                    run.m_Failure = between ? update + " was never called" : update + " did not finish";
                    return run;
                }
            }
            if (!inVoice)
                return run;
            run.m_Frames.pop_back();
            // The RMS around the frame's mean: the output's slowly settling DC level is no sound.
            for (std::size_t frame = 0; frame < inFrameCount; ++frame)
            {
                const double mean = sums[frame].m_Sum / sums[frame].m_Count;
                run.m_Loudness.push_back(std::sqrt(std::max(0.0, sums[frame].m_Squares / sums[frame].m_Count - mean * mean)));
            }
            return run;
        }
    }

    PlaybackRun PlayInSidplayfp(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount)
    {
        return Play(inImage, inEntryPoints, inFrameCount, std::nullopt);
    }

    PlaybackRun PlayVoiceInSidplayfp(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount, int inVoice)
    {
        QMR_ASSERT(inVoice >= 0 && inVoice < 3);
        return Play(inImage, inEntryPoints, inFrameCount, inVoice);
    }

    RenderedPlayback RenderInSidplayfp(const SongImage& inImage, const DriverEntryPoints& inEntryPoints, std::size_t inFrameCount)
    {
        RenderedPlayback rendering;
        rendering.m_Run = Play(inImage, inEntryPoints, inFrameCount, std::nullopt, &rendering);
        return rendering;
    }
}
