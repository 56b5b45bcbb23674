#pragma once

// Designs the SID instrument of a MOD sample from the sample itself, in named steps: the sample
// as the song plays it most, its loudness envelope, its character (drum or tone), its waveform
// and pulse program, and the scaling of its sustain level by a volume.
#include <string>
#include <vector>

#include "converter/instrument_design/loudness_envelope.h"
#include "converter/instrument_design/sample_character.h"
#include "converter/instrument_design/sid_envelope.h"
#include "converter/instrument_design/waveform_match.h"
#include "converter/mod_module.h"

namespace Converter::InstrumentDesign
{
    using Rows = std::vector<std::vector<unsigned char>>;

    struct DesignedInstrument
    {
        Adsr m_Envelope;            // at full volume
        Character m_Character = Character::Tonal;
        WaveformChoice m_Waveform;
        // Driver table clusters, each ending in its wrap marker row, with targets counted from
        // the cluster's first row.
        Rows m_WaveProgram;
        Rows m_PulseProgram;
        std::string m_Description;  // what was chosen, for the report

        // What the envelope was fitted to, for fitting it again at other volumes.
        LoudnessEnvelope m_Loudness;
        int m_SlowestAttack = 0;
        int m_NoteFrames = 0;

        // The envelope of a note at a MOD volume of 0 to 64: a looped sample's sustain level
        // scales with it; a sample without a loop is fitted again as that much quieter, in steps
        // of 6 dB.
        Adsr AtVolume(int inVolume) const;
    };

    // The design of a sample (with data) played at inPeriod, in notes that mostly last at most
    // inNoteFrames frames (0: not known).
    DesignedInstrument DesignInstrument(const ModModule::Sample& inSample, unsigned int inPeriod, int inNoteFrames = 0);
}
