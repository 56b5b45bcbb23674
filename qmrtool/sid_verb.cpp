#include <cstdio>
#include <iostream>

#include "playback/psid_file.h"
#include "qmrtool/played_song.h"
#include "qmrtool/verb.h"
#include "qmrtool/verb_arguments.h"

namespace QMRTool
{
    namespace
    {
        ExitStatus RunSid(const std::vector<std::string>& inArguments, const VerbContext& inContext)
        {
            VerbArguments arguments;
            std::string problem;
            const std::vector<OptionSpec> options = {{"--title", true}, {"--author", true}, {"--released", true}, {"--model", true}};
            if (!arguments.Parse(inArguments, options, 1, 2, problem))
                return UsageProblem(SidVerb, problem);
            if (arguments.WantsHelp())
                return PrintHelp(SidVerb);
            Playback::SidModel model = Playback::SidModel::Either;
            if (arguments.Has("--model") && !ParseSidModel(arguments.Value("--model"), model))
                return UsageProblem(SidVerb, "--model takes 6581 or 8580");

            const std::string& songPath = arguments.Files()[0];
            const std::string outputPath = arguments.Files().size() > 1 ? arguments.Files()[1] : OutputNameBeside(songPath, ".sid");
            std::string error;
            const std::unique_ptr<PlayedSong> played = PlayedSong::Load(songPath, inContext.m_Platform, std::nullopt, error);
            if (played == nullptr)
                return Fail(error);

            const SongFile& song = played->Song();
            const Playback::DriverEntryPoints entryPoints = song.GetEntryPoints();
            Playback::PsidTexts texts;
            texts.m_Name = arguments.Has("--title") ? arguments.Value("--title") : song.GetName();
            texts.m_Author = arguments.Value("--author");
            texts.m_Released = arguments.Value("--released");
            const std::vector<std::uint8_t> psid = Playback::MakePsid(song.GetImage(), entryPoints.m_InitAddress, entryPoints.m_UpdateAddress, texts, model);
            const ExitStatus written = WriteOutput(songPath, outputPath, psid);
            if (written != ExitStatus::Success)
                return written;

            char addresses[64];
            std::snprintf(addresses, sizeof(addresses), "load $%04X, init $%04X, play $%04X", song.GetImage().m_LoadAddress,
                          entryPoints.m_InitAddress, entryPoints.m_UpdateAddress);
            std::cout << "Wrote \"" << outputPath << "\": PSID v2, PAL, " << addresses << ".\n" << std::flush;
            return ExitStatus::Success;
        }
    }

    const Verb SidVerb = {
        "sid", "a PSID file that every SID player plays",
        "Usage: QMRTool sid [options] SONG.qmr [OUT.sid]\n"
        "\n"
        "Writes the song as a PSID v2 file: one song, PAL, loaded at the song's top address,\n"
        "with the init and play routines of its driver. OUT.sid defaults to the song file's\n"
        "name with the extension .sid.\n"
        "\n"
        "  --title TEXT       the title (default: the song file's name); at most 32 bytes are kept\n"
        "  --author TEXT      the author (default: empty)\n"
        "  --released TEXT    the release text (default: empty)\n"
        "  --model 6581|8580  the SID model the file asks for (default: either)\n",
        RunSid};
}
