/*
 * Wraps a song's program image in a PSID file together with its init and play addresses and three
 * header texts. The song is loaded and played first, so one that fails to run is refused before
 * any output exists. The texts are then converted to the header's character set, the file is built
 * in memory and written, and a line with the addresses is reported.
 */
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
        // A PSID header's texts are Latin-1, the command line's and the file names' UTF-8: each
        // UTF-8 letter becomes its Latin-1 byte, or "?" beyond Latin-1; bytes that are not
        // UTF-8 are taken as Latin-1 already.
        std::string ToLatin1(const std::string& inText)
        {
            std::string latin1;
            for (std::size_t at = 0; at < inText.size();)
            {
                const auto byte = [&](std::size_t inOffset) { return static_cast<unsigned char>(inText[at + inOffset]); };
                const unsigned char lead = byte(0);
                // The lead byte alone gives the length: 0xC2 to 0xDF start two bytes, 0xE0 to 0xEF
                // three and 0xF0 to 0xF4 four. 0xC0 and 0xC1 are left out because valid UTF-8 does
                // not contain them. Everything else, ASCII included, counts as a single byte.
                const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
                // The length is tested against the end of the text before any following byte is
                // read, so a sequence cut short at the end falls through to the single-byte case.
                bool isSequence = length > 1 && at + length <= inText.size();
                // Each following byte must have the form 10xxxxxx; the first that does not ends
                // the loop with isSequence false.
                for (std::size_t offset = 1; isSequence && offset < length; ++offset)
                    isSequence = (byte(offset) & 0xC0) == 0x80;
                if (!isSequence)
                {
                    // Only this one byte is taken, so whatever follows a broken lead byte is
                    // examined afresh.
                    latin1 += inText[at++];
                    continue;
                }
                // Lead bytes 0xC2 and 0xC3 cover U+0080 to U+00FF, which is all that Latin-1 adds
                // to ASCII. The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9. A longer sequence such as
                // E2 82 AC becomes one "?", not three.
                latin1 += length == 2 && lead <= 0xC3 ? static_cast<char>(((lead & 0x03) << 6) | (byte(1) & 0x3F)) : '?';
                at += length;
            }
            return latin1;
        }

        // Runs the verb from arguments to report. Parse is told to accept one or two files, so the
        // first may be read by index while the second needs the size test.
        ExitStatus RunSid(const std::vector<std::string>& inArguments, const VerbContext& inContext)
        {
            VerbArguments arguments;
            std::string problem;
            const std::vector<OptionSpec> options = {{"--title", true}, {"--author", true}, {"--released", true}, {"--model", true}};
            if (!arguments.Parse(inArguments, options, 1, 2, problem))
                return UsageProblem(SidVerb, problem);
            if (arguments.WantsHelp())
                return PrintHelp(SidVerb);
            // Remains Either unless --model is given and ParseSidModel accepts its value.
            Playback::SidModel model = Playback::SidModel::Either;
            if (arguments.Has("--model") && !ParseSidModel(arguments.Value("--model"), model))
                return UsageProblem(SidVerb, "--model takes 6581 or 8580");

            const std::string& songPath = arguments.Files()[0];
            const std::string outputPath = arguments.Files().size() > 1 ? arguments.Files()[1] : OutputNameBeside(songPath, ".sid");
            std::string error;
            // Only the loaded song is used from here on, not its trace. Playing up to the loop
            // serves as a trial that init and update run to their end.
            const std::unique_ptr<PlayedSong> played = PlayedSong::Load(songPath, inContext.m_Platform, std::nullopt, error);
            if (played == nullptr)
                return Fail(error);

            const SongFile& song = played->Song();
            const Playback::DriverEntryPoints entryPoints = song.GetEntryPoints();
            Playback::PsidTexts texts;
            // What counts is whether --title was given, not whether its text is empty. Converting
            // before MakePsid matters because the header's text fields have a fixed size in bytes,
            // and in Latin-1 a letter takes one byte.
            texts.m_Name = ToLatin1(arguments.Has("--title") ? arguments.Value("--title") : song.GetName());
            texts.m_Author = ToLatin1(arguments.Value("--author"));
            texts.m_Released = ToLatin1(arguments.Value("--released"));
            // Both addresses come from the driver's own description, and SongFile::Load has
            // already checked that they lie inside the image.
            const std::vector<std::uint8_t> psid = Playback::MakePsid(song.GetImage(), entryPoints.m_InitAddress, entryPoints.m_UpdateAddress, texts, model);
            const ExitStatus written = WriteOutput(songPath, outputPath, psid);
            if (written != ExitStatus::Success)
                return written;

            // The text with three four-digit addresses is 34 characters long, so 64 bytes leave
            // room for it and its end mark.
            char addresses[64];
            std::snprintf(addresses, sizeof(addresses), "load $%04X, init $%04X, play $%04X", song.GetImage().m_LoadAddress,
                          entryPoints.m_InitAddress, entryPoints.m_UpdateAddress);
            WrittenReport(outputPath) << "Wrote \"" << outputPath << "\": PSID v2, PAL, " << addresses << ".\n" << std::flush;
            return ExitStatus::Success;
        }
    }

    // RunSid needs this object before it is defined here, so its declaration has to come from a
    // header and make it extern. The option names in the help text repeat the list given to Parse
    // and must be kept in step with it.
    const Verb SidVerb = {
        "sid", "a PSID file that every SID player plays",
        "Usage: QMRTool sid [options] SONG.qmr [OUT.sid]\n"
        "\n"
        "Writes the song as a PSID v2 file: one song, PAL, loaded at the song's top address,\n"
        "with the init and play routines of its driver. OUT.sid defaults to the song file's\n"
        "name with the extension .sid.\n"
        "\n"
        "  --title TEXT       the title (default: the song file's name); written in Latin-1, at most 32 letters\n"
        "  --author TEXT      the author (default: empty)\n"
        "  --released TEXT    the release text (default: empty)\n"
        "  --model 6581|8580  the SID model the file asks for (default: either)\n",
        RunSid};
}
