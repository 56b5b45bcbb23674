#pragma once

// libsidplayfp playing one PSID file on a PAL C64 with one SID, mono, at a chosen sample rate
// and SID model: the samples it renders and the SID registers as they stand between slices.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/psid_file.h"

namespace Playback
{
    struct SidplayfpSettings
    {
        unsigned m_SampleRate = 44100;
        SidModel m_Model = SidModel::Either;  // Either: the model the file asks for
    };

    class SidplayfpSession
    {
    public:
        explicit SidplayfpSession(const std::vector<std::uint8_t>& inPsid, const SidplayfpSettings& inSettings = {});
        ~SidplayfpSession();

        SidplayfpSession(const SidplayfpSession&) = delete;
        SidplayfpSession& operator=(const SidplayfpSession&) = delete;

        // Empty when the tune is loaded and the engine is ready to play, else why not.
        std::string Start();

        // Renders inCount samples into outSamples; the count rendered (fewer only on a fault).
        std::size_t Play(std::int16_t* outSamples, std::size_t inCount);

        std::array<std::uint8_t, 32> ReadRegisters();

        // Only voice inVoice (0 to 2) is heard from now on.
        void HearOnly(int inVoice);

    private:
        struct Engine;
        std::unique_ptr<Engine> m_Engine;
        SidplayfpSettings m_Settings;
    };
}
