#pragma once

// The SID waveform whose harmonics come closest to a tonal sample's: triangle, sawtooth or pulse
// with a width, and for a pulse whose best width moves while the sample plays, the sweep a pulse
// program makes of it.
#include <vector>

#include "converter/instrument_design/loudness_envelope.h"
#include "converter/instrument_design/played_sample.h"

namespace Converter::InstrumentDesign
{
    enum class Waveform
    {
        Triangle,
        Sawtooth,
        Pulse,
        Noise,  // a sample that repeats no period
    };

    struct WaveformChoice
    {
        Waveform m_Waveform = Waveform::Triangle;
        int m_PulseWidth = 0x800;           // 12 bits, for a pulse
        // A pulse sweep from m_PulseWidth to m_SweepWidth and back, over m_SweepFrames each way;
        // 0 frames when the width holds still.
        int m_SweepWidth = 0x800;
        int m_SweepFrames = 0;
        double m_Frequency = 0.0;           // the fundamental found, Hz; 0 when none
    };

    // The relative amplitudes of harmonics 1 to 8 of a SID waveform (pulse width in 12 bits).
    std::vector<double> WaveformHarmonics(Waveform inWaveform, int inPulseWidth);

    // The waveform and width whose harmonics lie closest in dB to the given ones.
    WaveformChoice ClosestWaveform(const std::vector<double>& inHarmonics);

    WaveformChoice MatchWaveform(const PlayedSample& inSample, const LoudnessEnvelope& inLoudness);
}
