/*
 * Turns the two conversion options into a guess, loads a module as a timeline, and searches for
 * the channel and transposition under which the song's frames agree with the most of the module's
 * note-ons. The guess links the two ends: a field left empty by the option reader is searched,
 * while a filled one narrows the search to that value. Loading goes from cheap checks on the raw
 * bytes to playback, and the matcher expects a timeline that loaded successfully.
 */
#include "qmrtool/source_match.h"

#include <algorithm>
#include <memory>

#include "converter/mod_module.h"
#include "converter/source_mod.h"
#include "converter/source_utils.h"
#include "qmrtool/verb_arguments.h"
#include "utils/file_utils.h"

namespace QMRTool
{
    namespace
    {
        constexpr int ChannelCount = 4;
        constexpr int DefaultLeftOutChannel = 4;
        constexpr int MostTranspose = 128;
        // A module is at most its header, 128 patterns and 31 samples of 128 KiB.
        constexpr int ModuleSizeLimit = 8 * 1024 * 1024;

        // Counts only the entries flagged as agreeing. The matcher ranks candidates by this
        // number, not by the length of the list.
        std::size_t AgreeingCount(const std::vector<Playback::NoteOnMatch>& inMatches)
        {
            return static_cast<std::size_t>(std::count_if(inMatches.begin(), inMatches.end(), [](const Playback::NoteOnMatch& inMatch) { return inMatch.m_Agrees; }));
        }
    }

    // An option that is absent leaves its field empty, which makes MatchSource search for it. So
    // "--transpose 0" differs from no option: it pins the transposition to 0 instead of trying 0
    // to 128. When the second option is malformed, a channel already stored from the first one
    // stays in outGuess.
    bool ReadConversionGuess(const VerbArguments& inArguments, ConversionGuess& outGuess, std::string& outProblem)
    {
        long value = 0;
        if (inArguments.Has("--left-out"))
        {
            if (!ParseNumber(inArguments.Value("--left-out"), 1, ChannelCount, value))
            {
                outProblem = "--left-out takes a channel from 1 to 4";
                return false;
            }
            outGuess.m_LeftOutChannel = static_cast<int>(value);
        }
        if (inArguments.Has("--transpose"))
        {
            if (!ParseNumber(inArguments.Value("--transpose"), 0, MostTranspose, value))
            {
                outProblem = "--transpose takes half steps from 0 to 128";
                return false;
            }
            outGuess.m_Transpose = static_cast<int>(value);
        }
        return true;
    }

    // Each stage has its own message and stops the ones after it, so outTimeline is assigned only
    // for a complete four-channel module. It can still come back empty at that point, which is the
    // last failure tested.
    bool LoadSourceTimeline(const std::string& inPath, std::size_t inTickLimit, bool inLooping, std::optional<Playback::ModTimeline>& outTimeline,
                            std::string& outError)
    {
        std::unique_ptr<unsigned char[]> buffer;
        long long size = -1;  // stays -1 when the file is over the limit
        if (!Utility::ReadFile(inPath, ModuleSizeLimit, buffer, size))
        {
            outError = size < 0 ? "\"" + inPath + "\" is larger than a MOD module can be." : "Could not read \"" + inPath + "\".";
            return false;
        }
        // libopenmpt plays far more than the converter reads (XM, S3M, cut-off modules); only a
        // whole four-channel module can be the source of a song.
        if (Converter::SourceUtils::IdentifyData(buffer.get(), size) != Converter::SourceType::Mod)
        {
            outError = "\"" + inPath + "\" is not a 4-channel MOD module.";
            return false;
        }
        if (!Converter::ModModule(buffer.get(), static_cast<std::size_t>(size), false).IsComplete())
        {
            outError = "\"" + inPath + "\" is a truncated or damaged MOD module.";
            return false;
        }
        const std::vector<unsigned char> module(buffer.get(), buffer.get() + size);
        outTimeline = inLooping ? Playback::ModTimeline::PlayLooping(module, inTickLimit) : Playback::ModTimeline::Play(module, inTickLimit);
        if (!outTimeline)
        {
            outError = "\"" + inPath + "\" is not a module that libopenmpt plays.";
            return false;
        }
        return true;
    }

    // Tries every pair of candidate channel and transposition. With neither given that is 4 x 129
    // = 516 calls of MatchNoteOns; with both given it is one.
    SourceMatch MatchSource(const Playback::ModTimeline& inTimeline, const std::vector<Playback::SidRegisters>& inFrames, const ConversionGuess& inGuess)
    {
        // The defaults first, so that a tie keeps what the converter does without options.
        std::vector<int> leftOuts = {inGuess.m_LeftOutChannel.value_or(DefaultLeftOutChannel)};
        // A given channel makes the condition false at once, leaving one candidate. Otherwise the
        // order becomes 4, 1, 2, 3.
        for (int channel = 1; channel <= ChannelCount && !inGuess.m_LeftOutChannel; ++channel)
        {
            if (channel != DefaultLeftOutChannel)
                leftOuts.push_back(channel);
        }
        std::vector<int> transposes = {inGuess.m_Transpose.value_or(0)};
        for (int transpose = 1; transpose <= MostTranspose && !inGuess.m_Transpose; ++transpose)
            transposes.push_back(transpose);

        SourceMatch best;
        std::size_t bestAgreeing = 0;
        bool first = true;
        for (const int leftOut : leftOuts)
        {
            for (const int transpose : transposes)
            {
                const Playback::ChannelVoices voices = Playback::VoicesLeavingOut(leftOut);
                std::vector<Playback::NoteOnMatch> matches = Playback::MatchNoteOns(inTimeline.GetNoteOns(), inFrames, voices, transpose, Converter::SourceMod::HighestNote);
                const std::size_t agreeing = AgreeingCount(matches);
                // Only a strictly higher count replaces the best, so the earlier pair wins a tie:
                // with 10 agreeing notes at (4, 0) and at (1, 0), channel 4 stays. The first pair
                // is taken even with no agreement, so that m_Voices and m_Matches are filled in.
                if (!first && agreeing <= bestAgreeing)
                    continue;
                first = false;
                bestAgreeing = agreeing;
                best.m_LeftOutChannel = leftOut;
                best.m_Transpose = transpose;
                best.m_Voices = voices;
                best.m_Matches = std::move(matches);
            }
        }
        best.m_LeftOutReadBack = !inGuess.m_LeftOutChannel.has_value();
        best.m_TransposeReadBack = !inGuess.m_Transpose.has_value();
        return best;
    }
}
