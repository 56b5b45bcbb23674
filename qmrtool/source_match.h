#pragma once

// A MOD module set against a converted song: the module's note-ons from libopenmpt, stepped one
// tick (one of the song's frames) at a time, matched with the song's note-ons by the note
// agreement measure. The left-out channel and the transposition of the conversion are read back
// from the song's notes (the pair under which it plays the most source notes) unless given.
#include <optional>
#include <string>
#include <vector>

#include "playback/mod_timeline.h"
#include "playback/note_agreement.h"
#include "playback/sid_registers.h"

namespace QMRTool
{
    class VerbArguments;

    struct ConversionGuess
    {
        std::optional<int> m_LeftOutChannel;  // 1 to 4
        std::optional<int> m_Transpose;       // 0 to 128
    };

    // The options --left-out and --transpose; false with outProblem set when one is malformed.
    bool ReadConversionGuess(const VerbArguments& inArguments, ConversionGuess& outGuess, std::string& outProblem);

    struct SourceMatch
    {
        int m_LeftOutChannel = 4;
        int m_Transpose = 0;
        bool m_LeftOutReadBack = false;  // found from the notes, not given
        bool m_TransposeReadBack = false;
        Playback::ChannelVoices m_Voices{};
        std::vector<Playback::NoteOnMatch> m_Matches;  // the note-ons of the kept channels, in time order
    };

    // The module's bytes and its timeline once through (at most inTickLimit ticks), or its
    // timeline over exactly inTickLimit ticks when inLooping; false with outError set when the
    // file cannot be read or libopenmpt cannot play it.
    bool LoadSourceTimeline(const std::string& inPath, std::size_t inTickLimit, bool inLooping, std::optional<Playback::ModTimeline>& outTimeline,
                            std::string& outError);

    SourceMatch MatchSource(const Playback::ModTimeline& inTimeline, const std::vector<Playback::SidRegisters>& inFrames, const ConversionGuess& inGuess);
}
