/*
 * Renders a song to a WAV file: options are checked first, then the song is loaded, wrapped as a
 * PSID and played by libsidplayfp into one sample buffer. The output is written only after the
 * whole buffer is filled, so a failed rendering creates no file. The length comes from the seconds
 * given or else from the loaded song's frame count, and the chosen sample rate governs the buffer
 * size, the chunks and the header alike.
 */
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "playback/psid_file.h"
#include "playback/sidplayfp_session.h"
#include "qmrtool/played_song.h"
#include "qmrtool/verb.h"
#include "qmrtool/verb_arguments.h"
#include "qmrtool/wav_file.h"

namespace QMRTool
{
    namespace
    {
        // The usage message and the help text spell these limits out as digits, so a change here
        // has to be made there too.
        constexpr long MinSampleRate = 8000;
        constexpr long MaxSampleRate = 192000;
        constexpr int ProgressBarWidth = 40;

        // A bar on standard error, redrawn in place; only when standard error is a terminal.
        class ProgressBar
        {
        public:
            ProgressBar() : m_IsShown(isatty(STDERR_FILENO) == 1) { }

            // inDone must not exceed inTotal, or the count of dots would turn negative and become
            // a huge size. Half way, 22050 of 44100 samples, fills 20 of the 40 places.
            void Show(std::size_t inDone, std::size_t inTotal)
            {
                // The test for zero guards both divisions below.
                if (!m_IsShown || inTotal == 0)
                    return;
                const int filled = static_cast<int>(inDone * ProgressBarWidth / inTotal);
                std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#') << std::string(static_cast<std::size_t>(ProgressBarWidth - filled), '.')
                          << "] " << inDone * 100 / inTotal << "%" << std::flush;
            }

            // Moves off the bar's line, which Show() leaves without a line end, so that later
            // messages start on a fresh one.
            void Finish()
            {
                if (m_IsShown)
                    std::cerr << "\n" << std::flush;
            }

        private:
            bool m_IsShown;
        };

        ExitStatus RunWav(const std::vector<std::string>& inArguments, const VerbContext& inContext)
        {
            VerbArguments arguments;
            std::string problem;
            if (!arguments.Parse(inArguments, {{"--seconds", true}, {"--model", true}, {"--rate", true}}, 1, 2, problem))
                return UsageProblem(WavVerb, problem);
            // Must precede the use of Files(): with "--help", parsing succeeds even if no file was
            // named.
            if (arguments.WantsHelp())
                return PrintHelp(WavVerb);
            Playback::SidplayfpSettings settings;
            if (arguments.Has("--model") && !ParseSidModel(arguments.Value("--model"), settings.m_Model))
                return UsageProblem(WavVerb, "--model takes 6581 or 8580");
            // Starts from the default in the settings, which therefore survives when the option is
            // absent.
            long rate = static_cast<long>(settings.m_SampleRate);
            if (arguments.Has("--rate") && !ParseNumber(arguments.Value("--rate"), MinSampleRate, MaxSampleRate, rate))
                return UsageProblem(WavVerb, "--rate takes a sample rate from 8000 to 192000");
            settings.m_SampleRate = static_cast<unsigned>(rate);
            // Zero stands for "not given"; the option itself accepts nothing below 1, so the two
            // cannot be confused.
            long seconds = 0;
            if (arguments.Has("--seconds") && !ParseNumber(arguments.Value("--seconds"), 1, SecondsLimit, seconds))
                return UsageProblem(WavVerb, "--seconds takes a whole number from 1 to 600");

            // Index 0 exists because parsing demanded at least one file. The reference stays valid
            // as long as arguments does.
            const std::string& songPath = arguments.Files()[0];
            const std::string outputPath = arguments.Files().size() > 1 ? arguments.Files()[1] : OutputNameBeside(songPath, ".wav");
            std::string error;
            // An empty optional leaves the length to the loaded song; a given number of seconds is
            // converted to frames.
            const std::optional<std::uint32_t> frames = seconds > 0 ? std::optional<std::uint32_t>(SecondsToFrames(static_cast<double>(seconds))) : std::nullopt;
            const std::unique_ptr<PlayedSong> played = PlayedSong::Load(songPath, inContext.m_Platform, frames, error);
            if (played == nullptr)
                return Fail(error);

            const SongFile& song = played->Song();
            const Playback::DriverEntryPoints entryPoints = song.GetEntryPoints();
            Playback::SidplayfpSession session(Playback::MakePsid(song.GetImage(), entryPoints.m_InitAddress, entryPoints.m_UpdateAddress, {song.GetName(), "", ""},
                                                                  settings.m_Model),
                                               settings);
            // An empty string means the session started; anything else is the reason, quoted in
            // the message.
            const std::string failure = session.Start();
            if (!failure.empty())
                return Fail("\"" + songPath + "\" does not play in libsidplayfp: " + failure + ".");

            // A whole --seconds gives exactly that many seconds; the song's own length its frames.
            const std::size_t sampleCount = seconds > 0 ? static_cast<std::size_t>(seconds) * settings.m_SampleRate
                                                        : static_cast<std::size_t>(std::llround(FramesToSeconds(played->FrameCount()) * settings.m_SampleRate));
            std::vector<std::int16_t> samples(sampleCount);
            ProgressBar progress;
            // A tenth of a second, 4410 samples at 44100 Hz, so the bar moves steadily. Even the
            // lowest rate accepted gives 800, and a chunk of zero would keep the loop from
            // advancing.
            const std::size_t chunk = settings.m_SampleRate / 10;
            for (std::size_t done = 0; done < sampleCount;)
            {
                // The last chunk takes the remainder: 10000 samples at 44100 Hz are played as
                // 4410, 4410 and 1180.
                const std::size_t count = std::min(chunk, sampleCount - done);
                // Fewer samples than requested count as a failure, rather than leaving the rest of
                // the buffer silent.
                if (session.Play(samples.data() + done, count) != count)
                {
                    progress.Finish();
                    return Fail("libsidplayfp stopped rendering \"" + songPath + "\" after " + std::to_string(done) + " samples.");
                }
                done += count;
                progress.Show(done, sampleCount);
            }
            progress.Finish();

            const ExitStatus written = WriteOutput(songPath, outputPath, MakeWav(samples, settings.m_SampleRate));
            if (written != ExitStatus::Success)
                return written;
            // Comes after the write because WrittenReport looks the output up on disk. It keeps
            // this line out of audio sent to standard output.
            WrittenReport(outputPath) << "Wrote \"" << outputPath << "\": " << sampleCount << " samples at " << settings.m_SampleRate << " Hz, mono, 16 bits ("
                      << FormatMinutesSeconds(static_cast<double>(sampleCount) / settings.m_SampleRate) << ").\n" << std::flush;
            return ExitStatus::Success;
        }
    }

    // A const object at namespace scope is normally local to its source file; the extern
    // declaration in verb.h makes this one visible to others and lets RunWav above refer to it.
    // The values follow the field order of Verb.
    const Verb WavVerb = {
        "wav", "the song rendered through libsidplayfp as a WAV file",
        "Usage: QMRTool wav [options] SONG.qmr [OUT.wav]\n"
        "\n"
        "Renders the song through libsidplayfp on a PAL C64 into a mono 16-bit WAV file. OUT.wav\n"
        "defaults to the song file's name with the extension .wav. A progress bar shows on\n"
        "standard error when it is a terminal.\n"
        "\n"
        "  --seconds N        the length rendered, 1 to 600 (default: the song up to its loop)\n"
        "  --model 6581|8580  the SID model (default: the one the song asks for, the 6581)\n"
        "  --rate HZ          the sample rate, 8000 to 192000 (default: 44100)\n",
        RunWav};
}
