#include "converter/instrument_design/sample_character.h"

#include <algorithm>
#include <cmath>

#include "converter/instrument_design/signal_measures.h"

namespace Converter::InstrumentDesign
{
    namespace
    {
        constexpr int LongestDrumFrames = 25;       // half a second
        constexpr double NoiseFlatness = 0.2;
        constexpr double HissFrequency = 2500.0;    // crossings this fast are noise, whatever the spectrum
        constexpr double KickLowestFall = 1.4;      // the pitch of the first frame over that of the later ones
        constexpr double KickHighestPitch = 250.0;
        constexpr double C0 = 16.3516;
    }

    int NoteOfFrequency(double inFrequency)
    {
        if (inFrequency <= 0.0)
            return 0;
        return std::clamp(static_cast<int>(std::lround(12.0 * std::log2(inFrequency / C0))), 0, 95);
    }

    SampleCharacter FindCharacter(const PlayedSample& inSample, const LoudnessEnvelope& inLoudness)
    {
        SampleCharacter character;
        // Only a short sample without a loop can be a drum; a tone needs none of the measures.
        const bool short_ = !inLoudness.m_Loops && inLoudness.m_SoundingFrames <= LongestDrumFrames;
        if (!short_)
            return character;

        const double perFrame = inSample.GetSamplesPerFrame();
        const int frames = std::max(1, std::min(inLoudness.m_SoundingFrames, LongestDrumFrames));
        // Kept for the designs to come: at a high sample rate a signal runs to megabytes.
        thread_local std::vector<double> signal;
        inSample.Render(static_cast<int>(std::ceil(perFrame * frames)), signal);
        character.m_CrossingFrequency = CrossingFrequency(signal, 0, signal.size(), inSample.GetSampleRate());
        character.m_FramePitches.reserve(static_cast<std::size_t>(frames));
        for (int frame = 0; frame < frames; ++frame)
        {
            const auto first = static_cast<std::size_t>(frame * perFrame);
            const auto end = static_cast<std::size_t>((frame + 1) * perFrame);
            character.m_FramePitches.push_back(CrossingFrequency(signal, first, end, inSample.GetSampleRate()));
        }

        // A kick: after its click, a low tone whose pitch falls over the frames.
        const std::vector<double>& pitches = character.m_FramePitches;
        if (pitches.size() >= 3)
        {
            const double later = pitches[pitches.size() / 2];
            if (later > 0.0 && later < KickHighestPitch && pitches[1] >= KickLowestFall * later)
            {
                character.m_Kind = Character::Kick;
                return character;
            }
        }
        // The spectrum is only looked at when the crossings leave it open.
        if (character.m_CrossingFrequency >= HissFrequency || SpectralFlatness(signal, 0, signal.size()) >= NoiseFlatness)
            character.m_Kind = Character::NoiseDrum;
        return character;
    }
}
