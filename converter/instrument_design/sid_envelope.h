#pragma once

// The SID's envelope generator, step by step at the cycle rates of its ADSR nibbles: how loud a
// note of given AD/SR is in each frame after its gate turns on.
#include <array>
#include <vector>

namespace Converter::InstrumentDesign
{
    struct Adsr
    {
        int m_Attack = 0;
        int m_Decay = 0;
        int m_Sustain = 15;
        int m_Release = 0;

        unsigned char AttackDecay() const { return static_cast<unsigned char>(m_Attack << 4 | m_Decay); }
        unsigned char SustainRelease() const { return static_cast<unsigned char>(m_Sustain << 4 | m_Release); }
    };

    // The envelope level (0 to 1) of each of inFrameCount frames, from a silent envelope whose
    // gate turns on at the start of frame 0 and stays on; each frame's value is the RMS of the
    // level at four points within it.
    std::vector<double> SidEnvelopeLevels(const Adsr& inAdsr, int inFrameCount);

    // The levels SidEnvelopeLevels gives for one attack and decay at each sustain level (the
    // index), from one run of the envelope.
    std::array<std::vector<double>, 16> SidEnvelopeLevelsPerSustain(int inAttack, int inDecay, int inFrameCount);
}
