/*
 * Measures how closely a song follows the MOD module it was made from and prints the result as
 * text. RunCompare reads the options, then loads the module's timeline first, because its tick
 * count sets how many frames of the song are played. MatchSource pairs the module's note-ons with
 * the song's register trace, and Report turns those matches into shares per channel, a total and a
 * list of misses. The helpers above Report read gate bits and frequencies back out of the same
 * trace to say what the song did at a miss.
 */
#include <cstdio>
#include <iostream>

#include "qmrtool/played_song.h"
#include "qmrtool/source_match.h"
#include "qmrtool/verb.h"
#include "qmrtool/verb_arguments.h"

namespace QMRTool
{
    namespace
    {
        // The help text of CompareVerb spells this number out, so the two have to change together.
        constexpr std::size_t ShownMisses = 20;
        constexpr std::uint8_t GateBit = 0x01;

        // Gives words instead of a percentage for a count of 0, which would otherwise divide by
        // zero. The leading 100.0 makes the arithmetic floating point: 45 of 60 becomes "45 of 60
        // note-ons (75.0%)", where whole-number division would give 0.
        std::string Share(std::size_t inAgreeing, std::size_t inCount)
        {
            if (inCount == 0)
                return "no note-ons";
            char text[96];
            std::snprintf(text, sizeof(text), "%zu of %zu note-ons (%.1f%%)", inAgreeing, inCount, 100.0 * inAgreeing / inCount);
            return text;
        }

        bool GateOn(const std::vector<Playback::SidRegisters>& inFrames, std::size_t inFrame, int inVoice)
        {
            return (inFrames[inFrame].Control(inVoice) & GateBit) != 0;
        }

        // A gate opens where it is on in this frame and off in the one before; a new pitch under a
        // gate that stays on does not count. Frame 0 has no predecessor, so a gate already on
        // there counts as opened, and testing for it first keeps inFrame - 1 from wrapping around.
        bool OpensGate(const std::vector<Playback::SidRegisters>& inFrames, std::size_t inFrame, int inVoice)
        {
            return GateOn(inFrames, inFrame, inVoice) && (inFrame == 0 || !GateOn(inFrames, inFrame - 1, inVoice));
        }

        // What a voice of the song plays against a missed source note-on: the note of a gate-on
        // within a frame of it, else the note it holds with the frame its gate opened (a note
        // held from an earlier gate-on reads as the source's pitch but is no note-on of its
        // own), else that its gate is off.
        std::string SongPlays(const std::vector<Playback::SidRegisters>& inFrames, std::size_t inFrame, int inVoice)
        {
            const auto noteAt = [&](std::size_t inAt) { return NoteName(Playback::NearestNote(inFrames[inAt].Frequency(inVoice))); };
            // The note is read at the frame the gate opened, not at the miss, so a later slide
            // does not change the name. The frame number is added when the two differ.
            const auto openedAt = [&](std::size_t inAt) { return noteAt(inAt) + (inAt == inFrame ? "" : " (gate-on at frame " + std::to_string(inAt) + ")"); };
            // The window is the frame before, the frame itself and the one after, and the earliest
            // opening wins: a miss at frame 10 looks at 9, 10 and 11. At frame 0 it starts at 0,
            // since the unsigned index cannot go below it, and the loop's second condition stops
            // it at the end of the trace.
            const std::size_t first = inFrame > 0 ? inFrame - 1 : 0;
            for (std::size_t frame = first; frame <= inFrame + 1 && frame < inFrames.size(); ++frame)
            {
                if (OpensGate(inFrames, frame, inVoice))
                    return openedAt(frame);
            }
            // The loop's bounds guard the neighbouring frames; inFrame itself has to lie inside
            // the trace.
            if (!GateOn(inFrames, inFrame, inVoice))
                return "nothing (gate off)";
            std::size_t opened = inFrame;
            // The gate is on at inFrame, so walking back meets either the frame after a closed
            // gate or frame 0, and OpensGate accepts both; the index therefore stops before it
            // could wrap. A gate held since frame 12 and missed at frame 40 reads as the note of
            // frame 12 with "(gate-on at frame 12)".
            while (!OpensGate(inFrames, opened, inVoice))
                --opened;
            return openedAt(opened);
        }

        std::string Report(const std::string& inSourcePath, const PlayedSong& inPlayed, const Playback::ModTimeline& inTimeline, const SourceMatch& inMatch)
        {
            std::string text = "Note agreement of \"" + inPlayed.Song().GetPath() + "\" with \"" + inSourcePath + "\" over "
                               + std::to_string(inPlayed.FrameCount()) + " frames (" + FormatFramesAsTime(inPlayed.FrameCount()) + "):\n";
            text += "a source note-on agrees when the song opens the gate of its channel's voice on the same frame, one either way, at its pitch.\n";
            text += "Left out channel " + std::to_string(inMatch.m_LeftOutChannel) + (inMatch.m_LeftOutReadBack ? " (read back from the song's notes)" : "")
                    + ", transposition " + std::to_string(inMatch.m_Transpose) + (inMatch.m_TransposeReadBack ? " (read back from the song's notes)" : "") + ".\n\n";

            std::size_t totalAgreeing = 0;
            for (int channel = 0; channel < 4; ++channel)
            {
                // A negative voice marks a channel that no voice of the song plays.
                if (inMatch.m_Voices[static_cast<std::size_t>(channel)] < 0)
                {
                    text += "  Channel " + std::to_string(channel + 1) + ": left out\n";
                    continue;
                }
                std::size_t count = 0;
                std::size_t agreeing = 0;
                for (const Playback::NoteOnMatch& match : inMatch.m_Matches)
                {
                    if (match.m_Source.m_Channel != channel)
                        continue;
                    ++count;
                    agreeing += match.m_Agrees ? 1 : 0;
                }
                totalAgreeing += agreeing;
                text += "  Channel " + std::to_string(channel + 1) + ": " + Share(agreeing, count) + "\n";
            }
            text += "  Total:     " + Share(totalAgreeing, inMatch.m_Matches.size()) + "\n";

            std::size_t shown = 0;
            for (const Playback::NoteOnMatch& match : inMatch.m_Matches)
            {
                if (match.m_Agrees)
                    continue;
                // The heading waits for the first miss, so full agreement prints no empty list.
                if (shown == 0)
                    text += "\nFirst misses (position, row, channel, frame: the source plays / the song plays):\n";
                // The comparison sees the count before the increment: misses 1 to 20 compare 0 to
                // 19 and are printed, the 21st compares 20 and ends the list.
                if (shown++ == ShownMisses)
                    break;
                // The source note's tick indexes the module's ticks here and the song's frames
                // below, which works because one tick stands for one frame.
                const Playback::ModTick& tick = inTimeline.GetTicks()[match.m_Source.m_Tick];
                char line[160];
                std::snprintf(line, sizeof(line), "  position %3d, row %2d, channel %d, frame %5zu: %s / %s\n", tick.m_Order, tick.m_Row, match.m_Source.m_Channel + 1,
                              match.m_Source.m_Tick, NoteName(match.m_Note).c_str(), SongPlays(inPlayed.Trace().m_Frames, match.m_Source.m_Tick, match.m_Voice).c_str());
                text += line;
            }
            return text;
        }

        ExitStatus RunCompare(const std::vector<std::string>& inArguments, const VerbContext& inContext)
        {
            VerbArguments arguments;
            std::string problem;
            if (!arguments.Parse(inArguments, {{"--left-out", true}, {"--transpose", true}}, 2, 2, problem))
                return UsageProblem(CompareVerb, problem);
            if (arguments.WantsHelp())
                return PrintHelp(CompareVerb);
            ConversionGuess guess;
            // The guessed values are checked before either file is opened, so a bad option is
            // reported as a usage problem without loading anything.
            if (!ReadConversionGuess(arguments, guess, problem))
                return UsageProblem(CompareVerb, problem);

            const std::string& sourcePath = arguments.Files()[0];
            const std::string& songPath = arguments.Files()[1];
            std::string error;
            std::optional<Playback::ModTimeline> timeline;
            if (!LoadSourceTimeline(sourcePath, FrameLimit, false, timeline, error))
                return Fail(error);
            // The song is played for one frame per module tick, and for at least one frame when
            // the timeline is empty.
            const auto ticks = static_cast<std::uint32_t>(std::max<std::size_t>(timeline->GetTicks().size(), 1));
            const std::unique_ptr<PlayedSong> played = PlayedSong::Load(songPath, inContext.m_Platform, ticks, error);
            if (played == nullptr)
                return Fail(error);

            const SourceMatch match = MatchSource(*timeline, played->Trace().m_Frames, guess);
            std::cout << Report(sourcePath, *played, *timeline, match) << std::flush;
            return ExitStatus::Success;
        }
    }

    // A const at namespace scope is local to its file unless declared extern beforehand, so the
    // declaration from verb.h is what lets the verb table in main.cpp link to it.
    const Verb CompareVerb = {
        "compare", "how many of a MOD module's note-ons the song plays in time and tune",
        "Usage: QMRTool compare [options] SOURCE.mod SONG.qmr\n"
        "\n"
        "Plays the module once through with libopenmpt, one tick at a time, and the song frame\n"
        "by frame, and reports the share of the module's note-ons (of the kept channels) that\n"
        "the song plays on the same frame, one either way, at the same pitch: per channel and in\n"
        "total, followed by the first 20 misses with their order position, row and channel, what\n"
        "the module plays and what the song plays. The channel the conversion left out (/l) and\n"
        "its transposition (/t) are read back from the song's notes unless given.\n"
        "\n"
        "  --left-out N     the channel the conversion left out, 1 to 4\n"
        "  --transpose N    the conversion's transposition in half steps, 0 to 128\n",
        RunCompare};
}
