#pragma once

// How many of a source's note-ons a converted song plays on the same frame (one frame either
// way) at the same pitch, read from the song's SID registers frame by frame: a note-on is a
// frame on which a voice's gate opens, its pitch the note nearest to the voice's PAL frequency.
// A note-on that opens with noise (a drum) has no pitch to compare.
#include "playback/mod_timeline.h"
#include "playback/sid_registers.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Playback
{
    struct NoteAgreement
    {
        std::size_t m_SourceNoteOns = 0;
        std::size_t m_Agreeing = 0;

        // 1 when the source has no note-ons.
        double Share() const { return m_SourceNoteOns == 0 ? 1.0 : static_cast<double>(m_Agreeing) / static_cast<double>(m_SourceNoteOns); }
        NoteAgreement& operator+=(const NoteAgreement& inOther);
    };

    // The voice (0 to 2) that plays each MOD channel, -1 for a channel left out.
    using ChannelVoices = std::array<int, 4>;

    // The voices of a conversion that leaves out channel 1 to 4.
    ChannelVoices VoicesLeavingOut(int inLeftOutChannel);

    // The pitch of a PAL SID frequency register value (not 0) in half steps above C-0 (16.35 Hz).
    double PitchOfFrequency(std::uint16_t inFrequency);

    // The note nearest to a PAL SID frequency register value, in half steps above C-0; -1 for 0.
    int NearestNote(std::uint16_t inFrequency);

    // One source note-on of a kept channel inside the frames, and whether the song plays it.
    struct NoteOnMatch
    {
        ModNoteOn m_Source;
        int m_Voice = 0;  // the song's voice for its channel
        int m_Note = 0;   // the note the song should play: transposed, held at the highest note
        bool m_Agrees = false;
    };

    // The source's note-ons that fall inside the frames, in their order, each matched with the
    // song's; inTranspose and inHighestNote are what the conversion does to a source note.
    std::vector<NoteOnMatch> MatchNoteOns(const std::vector<ModNoteOn>& inSource, const std::vector<SidRegisters>& inFrames,
                                          const ChannelVoices& inVoices, int inTranspose, int inHighestNote);

    // The count of those note-ons and of those the song agrees with.
    NoteAgreement MeasureNoteAgreement(const std::vector<ModNoteOn>& inSource, const std::vector<SidRegisters>& inFrames,
                                       const ChannelVoices& inVoices, int inTranspose, int inHighestNote);
}
