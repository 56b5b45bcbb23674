/*
 * Checks a converted song against its source by pairing source note-ons with the frames on which
 * the SID voices open their gates. MatchNoteOns first marks the gate openings per frame and voice,
 * then lets the source note-ons claim them in list order, so an earlier note can take an opening
 * that a later one would also fit. MeasureNoteAgreement merely counts the outcome, and its totals
 * can be added up over several songs with operator+=.
 */
#include "playback/note_agreement.h"

#include <algorithm>
#include <cmath>

namespace Playback
{
    namespace
    {
        constexpr double PalClock = 985248.0;
        constexpr double C0 = 16.351597831287414;
        constexpr unsigned char GateBit = 0x01;
        constexpr unsigned char NoiseBit = 0x80;
        constexpr int VoiceCount = 3;
    }

    NoteAgreement& NoteAgreement::operator+=(const NoteAgreement& inOther)
    {
        m_SourceNoteOns += inOther.m_SourceNoteOns;
        m_Agreeing += inOther.m_Agreeing;
        return *this;
    }

    ChannelVoices VoicesLeavingOut(int inLeftOutChannel)
    {
        ChannelVoices voices {};
        int voice = 0;
        // Leaving out channel 2 gives { 0, -1, 1, 2 }.
        for (int channel = 0; channel < 4; ++channel)
            voices[static_cast<std::size_t>(channel)] = channel + 1 == inLeftOutChannel ? -1 : voice++;
        return voices;
    }

    double PitchOfFrequency(std::uint16_t inFrequency)
    {
        // The SID adds the register value to a 24-bit phase accumulator on each clock, hence the
        // division by 2^24. A value of 278 gives about 16.33 Hz, which rounds to note 0. Zero
        // would yield minus infinity, so NearestNote handles it beforehand.
        const double hertz = inFrequency * PalClock / 16777216.0;
        return 12.0 * std::log2(hertz / C0);
    }

    int NearestNote(std::uint16_t inFrequency)
    {
        if (inFrequency == 0)
            return -1;
        return static_cast<int>(std::lround(PitchOfFrequency(inFrequency)));
    }

    std::vector<NoteOnMatch> MatchNoteOns(const std::vector<ModNoteOn>& inSource, const std::vector<SidRegisters>& inFrames,
                                          const ChannelVoices& inVoices, int inTranspose, int inHighestNote)
    {
        // The song's note-ons per voice and frame, each taken by one source note-on at most.
        std::vector<std::array<bool, VoiceCount>> opens(inFrames.size());
        for (std::size_t frame = 0; frame < inFrames.size(); ++frame)
        {
            for (int voice = 0; voice < VoiceCount; ++voice)
            {
                const bool gate = (inFrames[frame].Control(voice) & GateBit) != 0;
                // Frame 0 has no predecessor, so a gate that is already on there counts as
                // opening.
                const bool before = frame > 0 && (inFrames[frame - 1].Control(voice) & GateBit) != 0;
                opens[frame][static_cast<std::size_t>(voice)] = gate && !before;
            }
        }

        std::vector<NoteOnMatch> matches;
        for (const ModNoteOn& noteOn : inSource)
        {
            const int voice = inVoices[static_cast<std::size_t>(noteOn.m_Channel)];
            // Such note-ons produce no match entry at all, so they do not count as disagreements.
            if (voice < 0 || noteOn.m_Tick >= inFrames.size())
                continue;
            // The limit applies after transposing: note 40 raised by 12 with a highest note of 50
            // is expected as 50.
            const int note = std::min(noteOn.m_Note + inTranspose, inHighestNote);
            matches.push_back({noteOn, voice, note, false});
            // The window is cut at both ends of the song. The test at tick 0 keeps the unsigned
            // subtraction from wrapping round, and the tick check above guarantees at least one
            // frame.
            const std::size_t first = noteOn.m_Tick > 0 ? noteOn.m_Tick - 1 : 0;
            const std::size_t last = std::min(noteOn.m_Tick + 1, inFrames.size() - 1);
            for (std::size_t frame = first; frame <= last; ++frame)
            {
                // A reference, so that clearing it below uses up the opening and a repeated source
                // note cannot claim it a second time.
                bool& open = opens[frame][static_cast<std::size_t>(voice)];
                const bool noise = (inFrames[frame].Control(voice) & NoiseBit) != 0;
                if (open && (noise || NearestNote(inFrames[frame].Frequency(voice)) == note))
                {
                    open = false;
                    matches.back().m_Agrees = true;
                    break;
                }
            }
        }
        return matches;
    }

    NoteAgreement MeasureNoteAgreement(const std::vector<ModNoteOn>& inSource, const std::vector<SidRegisters>& inFrames,
                                       const ChannelVoices& inVoices, int inTranspose, int inHighestNote)
    {
        NoteAgreement agreement;
        for (const NoteOnMatch& match : MatchNoteOns(inSource, inFrames, inVoices, inTranspose, inHighestNote))
        {
            ++agreement.m_SourceNoteOns;
            agreement.m_Agreeing += match.m_Agrees ? 1 : 0;
        }
        return agreement;
    }
}
