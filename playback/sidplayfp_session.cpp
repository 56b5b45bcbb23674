/*
 * Drives libsidplayfp behind an Engine that only this source file knows, so that users of the
 * header need none of the library's headers. The constructor only hands the PSID bytes to the
 * tune; Start checks them, configures the player and loads the tune, and has to succeed before
 * Play renders anything. ReadRegisters then gives the state at the point where the last Play
 * stopped.
 */
#include "playback/sidplayfp_session.h"

#include <sidplayfp/SidConfig.h>
#include <sidplayfp/SidTune.h>
#include <sidplayfp/builders/resid.h>
#include <sidplayfp/sidplayfp.h>

namespace Playback
{
    // The player is given pointers to the tune and the builder, so it is declared last and thereby
    // destroyed first.
    struct SidplayfpSession::Engine
    {
        explicit Engine(const std::vector<std::uint8_t>& inPsid)
            : m_Tune(inPsid.data(), static_cast<std::uint_least32_t>(inPsid.size())), m_Builder("qmr")
        {
        }

        SidTune m_Tune;
        ReSIDBuilder m_Builder;
        sidplayfp m_Player;
    };

    SidplayfpSession::SidplayfpSession(const std::vector<std::uint8_t>& inPsid, const SidplayfpSettings& inSettings)
        : m_Engine(std::make_unique<Engine>(inPsid)), m_Settings(inSettings)
    {
    }

    // Defined here because deleting m_Engine needs the complete Engine type.
    SidplayfpSession::~SidplayfpSession() = default;

    std::string SidplayfpSession::Start()
    {
        if (!m_Engine->m_Tune.getStatus())
            return std::string("libsidplayfp rejects the PSID: ") + m_Engine->m_Tune.statusString();
        m_Engine->m_Tune.selectSong(1);
        m_Engine->m_Builder.create(1);
        if (!m_Engine->m_Builder.getStatus())
            return std::string("libsidplayfp has no SID emulation: ") + m_Engine->m_Builder.error();

        // Starting from the player's own configuration leaves each setting not named below at its
        // present value.
        SidConfig config = m_Engine->m_Player.config();
        config.defaultC64Model = SidConfig::PAL;
        config.forceC64Model = true;
        // With Either, neither field is touched and the model flags in the file decide; otherwise
        // forceSidModel makes the chosen model override them.
        if (m_Settings.m_Model != SidModel::Either)
        {
            config.defaultSidModel = m_Settings.m_Model == SidModel::Mos6581 ? SidConfig::MOS6581 : SidConfig::MOS8580;
            config.forceSidModel = true;
        }
        config.playback = SidConfig::MONO;
        config.frequency = m_Settings.m_SampleRate;
        config.sidEmulation = &m_Engine->m_Builder;
        config.powerOnDelay = 0;  // a fixed delay keeps runs repeatable
        if (!m_Engine->m_Player.config(config) || !m_Engine->m_Player.load(&m_Engine->m_Tune))
            return std::string("libsidplayfp does not start: ") + m_Engine->m_Player.error();
        return {};
    }

    std::size_t SidplayfpSession::Play(std::int16_t* outSamples, std::size_t inCount)
    {
        return m_Engine->m_Player.play(outSamples, static_cast<std::uint_least32_t>(inCount));
    }

    std::array<std::uint8_t, 32> SidplayfpSession::ReadRegisters()
    {
        std::array<std::uint8_t, 32> registers{};
        // The library writes 32 bytes, which the array's size must match.
        m_Engine->m_Player.getSidStatus(0, registers.data());
        return registers;
    }

    // Sets the flag of all three voices, so a later call for another voice replaces the earlier
    // choice. For voice 1 the flags are true, false, true.
    void SidplayfpSession::HearOnly(int inVoice)
    {
        // libsidplayfp's mute() silences the voice when its flag is true.
        for (unsigned voice = 0; voice < 3; ++voice)
            m_Engine->m_Player.mute(0, voice, static_cast<int>(voice) != inVoice);
    }
}
