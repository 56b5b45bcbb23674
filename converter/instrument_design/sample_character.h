#pragma once

// Whether a played sample is a drum (short and noisy, or a kick whose pitch falls) or a tone,
// with what the drum's wave program needs.
#include <vector>

#include "converter/instrument_design/loudness_envelope.h"
#include "converter/instrument_design/played_sample.h"

namespace Converter::InstrumentDesign
{
    enum class Character
    {
        Tonal,
        NoiseDrum,  // snare, hi-hat, cymbal: noise
        Kick,       // a short tone whose pitch falls
    };

    struct SampleCharacter
    {
        Character m_Kind = Character::Tonal;
        // Of a short sample without a loop (the others are tones and leave them empty):
        double m_CrossingFrequency = 0.0;   // Hz, over the first sounding part
        std::vector<double> m_FramePitches; // Hz per sounding frame, by zero crossings
    };

    SampleCharacter FindCharacter(const PlayedSample& inSample, const LoudnessEnvelope& inLoudness);

    // The note (0 = C-0 to 95) nearest to a frequency in Hz.
    int NoteOfFrequency(double inFrequency);
}
