#include "converter/instrument_design/instrument_design.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "converter/instrument_design/loudness_envelope.h"
#include "converter/instrument_design/played_sample.h"

namespace Converter::InstrumentDesign
{
    namespace
    {
        constexpr unsigned char WrapMarker = 0x7f;
        constexpr unsigned char Gate = 0x01;
        constexpr unsigned char TriangleBit = 0x10;
        constexpr unsigned char SawtoothBit = 0x20;
        constexpr unsigned char PulseBit = 0x40;
        constexpr unsigned char NoiseBit = 0x80;
        constexpr unsigned char PlayedNote = 0x00;      // wave note column: the played note
        constexpr unsigned char AbsoluteNote = 0x80;    // $81-$DF play note n - $80
        constexpr int LongestKickTone = 8;              // frames of falling pitch written out
        constexpr int SlowestToneAttack = 8;
        constexpr int SlowestDrumAttack = 1;
        constexpr int FullVolume = 64;

        const char* const NoteNames[12] = { "C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-" };

        std::string NoteName(int inNote)
        {
            return NoteNames[inNote % 12] + std::to_string(inNote / 12);
        }

        std::string Hex(int inValue, int inDigits)
        {
            char text[8];
            std::snprintf(text, sizeof(text), "%0*X", inDigits, static_cast<unsigned>(inValue));
            return text;
        }

        // An absolute wave note byte; note 0 would read as "leave the frequency alone".
        unsigned char AbsoluteNoteByte(int inNote)
        {
            return static_cast<unsigned char>(AbsoluteNote + std::max(1, inNote));
        }

        unsigned char WaveformBits(Waveform inWaveform)
        {
            switch (inWaveform)
            {
            case Waveform::Triangle: return TriangleBit;
            case Waveform::Sawtooth: return SawtoothBit;
            case Waveform::Pulse: return PulseBit;
            case Waveform::Noise: return NoiseBit;
            }
            return TriangleBit;
        }

        std::string WaveformName(const WaveformChoice& inChoice)
        {
            switch (inChoice.m_Waveform)
            {
            case Waveform::Triangle: return "triangle";
            case Waveform::Sawtooth: return "sawtooth";
            case Waveform::Noise: return "noise";
            case Waveform::Pulse: break;
            }
            std::string name = "pulse $" + Hex(inChoice.m_PulseWidth, 3);
            if (inChoice.m_SweepFrames > 0)
                name += " sweeping to $" + Hex(inChoice.m_SweepWidth, 3) + " over " + std::to_string(inChoice.m_SweepFrames) + " frames";
            return name;
        }

        // Noise of a drum: SID noise changes 16 times per period of its note, and noise
        // crosses zero at about a quarter of the rate at which it changes.
        int NoiseNote(double inCrossingFrequency)
        {
            return NoteOfFrequency(inCrossingFrequency / 4.0);
        }

        Rows PulseProgram(const WaveformChoice& inChoice)
        {
            const auto set = [](int inWidth) {
                return std::vector<unsigned char>{ static_cast<unsigned char>(0x80 | (inWidth >> 8)), static_cast<unsigned char>(inWidth & 0xff), 0x00 };
            };
            if (inChoice.m_Waveform != Waveform::Pulse || inChoice.m_SweepFrames == 0)
                return { set(inChoice.m_PulseWidth), { WrapMarker, 0x00, 0x00 } };

            const int step = (inChoice.m_SweepWidth - inChoice.m_PulseWidth) / inChoice.m_SweepFrames;
            const auto modulate = [&inChoice](int inStep) {
                const unsigned int word = static_cast<unsigned int>(inStep) & 0x0fff;
                return std::vector<unsigned char>{ static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word & 0xff),
                                                   static_cast<unsigned char>(inChoice.m_SweepFrames) };
            };
            return { set(inChoice.m_PulseWidth), modulate(step), modulate(-step), { WrapMarker, 0x00, 0x01 } };
        }
    }

    Adsr DesignedInstrument::AtVolume(int inVolume) const
    {
        const int volume = std::clamp(inVolume, 0, FullVolume);
        if (volume == FullVolume)
            return m_Envelope;
        if (m_Loudness.m_Loops || volume == 0)
        {
            Adsr envelope = m_Envelope;
            envelope.m_Sustain = (m_Envelope.m_Sustain * volume + FullVolume / 2) / FullVolume;
            return envelope;
        }
        // In steps of 6 dB (volumes 32, 16, 8, ...), so that a song's many volumes give few
        // envelopes.
        const double steps = std::round(std::log2(static_cast<double>(FullVolume) / volume));
        return FitEnvelope(m_Loudness, m_SlowestAttack, m_NoteFrames, -6.0206 * steps);
    }

    DesignedInstrument DesignInstrument(const ModModule::Sample& inSample, unsigned int inPeriod, int inNoteFrames)
    {
        DesignedInstrument design;
        const PlayedSample played(inSample, inPeriod);
        const LoudnessEnvelope loudness = MeasureLoudness(played);
        const SampleCharacter character = FindCharacter(played, loudness);
        design.m_Character = character.m_Kind;
        // A drum strikes at once; a tone may swell, though hardly slower than 100 ms.
        design.m_Loudness = loudness;
        design.m_SlowestAttack = character.m_Kind == Character::Tonal ? SlowestToneAttack : SlowestDrumAttack;
        design.m_NoteFrames = inNoteFrames;
        design.m_Envelope = FitEnvelope(loudness, design.m_SlowestAttack, inNoteFrames);

        std::string sound;
        switch (character.m_Kind)
        {
        case Character::NoiseDrum:
        {
            // The first frame of noise sounds at the played note, so that the note's pitch shows
            // where it starts; then the noise of the sample's brightness, held.
            const int note = NoiseNote(character.m_CrossingFrequency);
            design.m_Waveform.m_Waveform = Waveform::Noise;
            design.m_WaveProgram = { { NoiseBit | Gate, PlayedNote }, { NoiseBit | Gate, AbsoluteNoteByte(note) }, { WrapMarker, 0x01 } };
            sound = "noise drum at " + NoteName(note);
            break;
        }
        case Character::Kick:
        {
            // A frame of noise at the played note for the click, then a triangle whose pitch
            // falls as the sample's does, holding its last note. The pitch of a frame by zero
            // crossings wavers; the program takes the lowest so far, as a kick never rises.
            design.m_Waveform.m_Waveform = Waveform::Triangle;
            design.m_WaveProgram = { { NoiseBit | Gate, PlayedNote } };
            const int tones = std::min(LongestKickTone, static_cast<int>(character.m_FramePitches.size()) - 1);
            const int highest = NoteOfFrequency(character.m_FramePitches[1]);
            int note = highest;
            for (int frame = 1; frame <= tones; ++frame)
            {
                note = std::min(note, NoteOfFrequency(character.m_FramePitches[static_cast<std::size_t>(frame)]));
                design.m_WaveProgram.push_back({ TriangleBit | Gate, AbsoluteNoteByte(note) });
            }
            design.m_WaveProgram.push_back({ WrapMarker, static_cast<unsigned char>(design.m_WaveProgram.size() - 1) });
            sound = "kick drum: noise, then triangle falling from " + NoteName(highest) + " to " + NoteName(note);
            break;
        }
        case Character::Tonal:
            design.m_Waveform = MatchWaveform(played, loudness);
            design.m_WaveProgram = { { static_cast<unsigned char>(WaveformBits(design.m_Waveform.m_Waveform) | Gate), 0x00 }, { WrapMarker, 0x00 } };
            sound = WaveformName(design.m_Waveform);
            break;
        }
        design.m_PulseProgram = PulseProgram(design.m_Waveform);

        const Adsr& envelope = design.m_Envelope;
        design.m_Description = sound + ", attack " + Hex(envelope.m_Attack, 1) + " decay " + Hex(envelope.m_Decay, 1) + " sustain " +
                               Hex(envelope.m_Sustain, 1) + " release " + Hex(envelope.m_Release, 1);
        return design;
    }
}
