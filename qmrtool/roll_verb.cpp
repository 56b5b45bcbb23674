/*
 * Draws a song, and on request the module it came from, as a piano-roll PNG. Arguments are checked
 * before any file is loaded; then the song is played, the source is matched against the played
 * frames, and both go into the roll. The picture is encoded fully in memory before the output is
 * written. Each step that fails ends the verb with its own message or status, so a later step can
 * rely on the earlier ones.
 */
#include <algorithm>
#include <iostream>

#include "qmrtool/piano_roll.h"
#include "qmrtool/played_song.h"
#include "qmrtool/source_match.h"
#include "qmrtool/verb.h"
#include "qmrtool/verb_arguments.h"

namespace QMRTool
{
    namespace
    {
        // The source's notes of the kept channels, each lasting until its channel's next note-on.
        std::vector<SourceNote> SourceNotes(const Playback::ModTimeline& inTimeline, const SourceMatch& inMatch, std::uint32_t inFrameCount)
        {
            std::vector<SourceNote> notes;
            const std::vector<Playback::ModNoteOn>& noteOns = inTimeline.GetNoteOns();
            for (const Playback::NoteOnMatch& match : inMatch.m_Matches)
            {
                // Searches all note-ons of the timeline, not just the matched ones. The first hit
                // in list order is taken, so it is the next note only while the list runs in tick
                // order.
                const auto next = std::find_if(noteOns.begin(), noteOns.end(), [&match](const Playback::ModNoteOn& inNoteOn) {
                    return inNoteOn.m_Channel == match.m_Source.m_Channel && inNoteOn.m_Tick > match.m_Source.m_Tick;
                });
                // Ticks serve directly as frame numbers: a note-on at tick 96 followed on its
                // channel by one at 120 covers 96 up to 120. A channel's last note runs to the end
                // of the played span.
                const std::uint32_t end = next == noteOns.end() ? inFrameCount : static_cast<std::uint32_t>(next->m_Tick);
                // The flag is turned round: a match says whether the song agrees, while the drawn
                // note marks one that the song misses.
                notes.push_back({static_cast<std::uint32_t>(match.m_Source.m_Tick), end, match.m_Voice, static_cast<double>(match.m_Note), !match.m_Agrees});
            }
            return notes;
        }

        // Runs the verb from arguments to report. The two file names read by index below rely on
        // Parse having been given 2 as both the least and the greatest number of files.
        ExitStatus RunRoll(const std::vector<std::string>& inArguments, const VerbContext& inContext)
        {
            VerbArguments arguments;
            std::string problem;
            if (!arguments.Parse(inArguments, {{"--seconds", true}, {"--source", true}, {"--left-out", true}, {"--transpose", true}}, 2, 2, problem))
                return UsageProblem(RollVerb, problem);
            // Help is answered before the option values are looked at, so a bad value beside it
            // does not matter.
            if (arguments.WantsHelp())
                return PrintHelp(RollVerb);
            // Stays 0 when --seconds is not given. The accepted range starts at 1, so 0 can stand
            // for "no span chosen" further down.
            long seconds = 0;
            // The message spells out 600, as does the help text, so both must change along with
            // SecondsLimit.
            if (arguments.Has("--seconds") && !ParseNumber(arguments.Value("--seconds"), 1, SecondsLimit, seconds))
                return UsageProblem(RollVerb, "--seconds takes a whole number from 1 to 600");
            ConversionGuess guess;
            if (!ReadConversionGuess(arguments, guess, problem))
                return UsageProblem(RollVerb, problem);

            const std::string& songPath = arguments.Files()[0];
            const std::string& outputPath = arguments.Files()[1];
            std::string error;
            // Without a chosen span Load receives no frame count and plays up to the loop. The
            // longest choice, 600 seconds, comes to 30075 frames, just the frame limit.
            const std::optional<std::uint32_t> frames = seconds > 0 ? std::optional<std::uint32_t>(SecondsToFrames(static_cast<double>(seconds))) : std::nullopt;
            const std::unique_ptr<PlayedSong> played = PlayedSong::Load(songPath, inContext.m_Platform, frames, error);
            if (played == nullptr)
                return Fail(error);

            std::vector<SourceNote> sourceNotes;
            // Without --source the list stays empty and the roll is built from the song's frames
            // alone.
            if (arguments.Has("--source"))
            {
                std::optional<Playback::ModTimeline> timeline;
                // The timeline is asked for as many frames as were really played, so the source
                // notes and the song's trace cover the same span.
                if (!LoadSourceTimeline(arguments.Value("--source"), played->FrameCount(), true, timeline, error))
                    return Fail(error);
                sourceNotes = SourceNotes(*timeline, MatchSource(*timeline, played->Trace().m_Frames, guess), played->FrameCount());
            }
            const PianoRoll roll(played->Trace().m_Frames, sourceNotes);
            // The header's length comes from the clock, not from the played span. With --seconds
            // 10 it still names the whole length up to the loop, beside a drawn time of 0:10 and
            // 501 frames.
            const std::uint32_t length = played->Clock().GetLoopFrame();
            const RollTexts texts = {played->Song().GetName(), "LENGTH " + FormatFramesAsTime(length) + " UP TO THE LOOP, DRAWN "
                                                                   + FormatFramesAsTime(played->FrameCount()) + " (" + std::to_string(played->FrameCount()) + " FRAMES)"};
            const RgbImage image = roll.Draw(texts, played->Clock().GetRowStarts());
            const std::vector<std::uint8_t> png = image.EncodePng();
            // EncodePng signals failure by an empty vector. Testing it here keeps an empty file
            // from being written.
            if (png.empty())
                return Fail("libpng could not encode the picture of \"" + songPath + "\".");
            const ExitStatus written = WriteOutput(songPath, outputPath, png);
            if (written != ExitStatus::Success)
                return written;
            WrittenReport(outputPath) << "Wrote \"" << outputPath << "\": " << image.GetWidth() << " x " << image.GetHeight() << " pixels, " << played->FrameCount()
                      << " frames, " << roll.GetLayout().m_PixelsPerFrame
                      << (roll.GetLayout().m_PixelsPerFrame == 1 ? " pixel" : " pixels") << " a frame.\n" << std::flush;
            return ExitStatus::Success;
        }
    }

    // RunRoll names this object above its definition, so a header has to declare it extern; that
    // declaration also gives the namespace-scope const its external linkage.
    const Verb RollVerb = {
        "roll", "a piano-roll picture of the song as a PNG file",
        "Usage: QMRTool roll [options] SONG.qmr OUT.png\n"
        "\n"
        "Plays the song frame by frame and draws it: time across, pitch up, one colour per voice,\n"
        "each note from its gate-on to its gate-off, a faint line every 4 rows and a bar line\n"
        "every 16 rows of the song's row clock, and a header with the song's name and length.\n"
        "\n"
        "With --source, the module's notes of the kept channels are drawn under the song's in\n"
        "paler shades, and each one the song misses (not on the same frame, one either way, at\n"
        "its pitch) is drawn in red.\n"
        "\n"
        "  --seconds N       the span drawn, 1 to 600 (default: the song up to its loop)\n"
        "  --source FILE     the MOD module the song was converted from\n"
        "  --left-out N      the channel the conversion left out, 1 to 4 (default: read back\n"
        "                    from the song's notes)\n"
        "  --transpose N     the conversion's transposition, 0 to 128 (default: read back)\n",
        RunRoll};
}
