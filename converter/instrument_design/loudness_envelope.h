#pragma once

// The loudness envelope of a played sample and the SID envelope (attack, decay, sustain level,
// release) that follows it closest.
#include <vector>

#include "converter/instrument_design/played_sample.h"
#include "converter/instrument_design/sid_envelope.h"

namespace Converter::InstrumentDesign
{
    constexpr double FloorDecibels = -40.0;

    // A level (full scale 1) in dB relative to inPeak, no lower than the floor.
    double Decibels(double inLevel, double inPeak);

    struct LoudnessEnvelope
    {
        std::vector<double> m_Decibels;  // per frame, relative to the loudest frames
        bool m_Loops = false;
        int m_FramesToEnd = 0;           // without a loop: frames until the sample has ended
        // Frames from the start until the sound stays below -30 dB of its peak for good.
        int m_SoundingFrames = 0;
    };

    LoudnessEnvelope MeasureLoudness(const PlayedSample& inSample);

    // The envelope whose loudness per frame comes closest, in dB, to the sample's over the frames
    // measured, with an attack no slower than inSlowestAttack. Notes that last inNoteFrames
    // (0: not known) are fitted over that many frames only. A sample without a loop decays to
    // silence (sustain 0), unless its notes end before it does; the release is the fastest, as
    // a MOD note ends at once. With a gain (dB, 0 or below) the sample is fitted as that much
    // quieter: the SID cannot lower a note's peak, but its envelope can fall below a level as
    // soon as the quieter sample does.
    Adsr FitEnvelope(const LoudnessEnvelope& inLoudness, int inSlowestAttack, int inNoteFrames, double inGain = 0.0);
}
