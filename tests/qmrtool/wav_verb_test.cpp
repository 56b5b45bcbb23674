/*
 * Runs the tool's wav verb on the demo song and checks the written file's header, length and
 * sound, and the progress bar on standard error. RenderWav writes into the demo song's directory
 * and hands back the bytes, which LittleEndian and Sample then decode. The sound test plays the
 * same song in the core as well and uses its register values to tell which stretches of the file
 * must be audible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "playback/core_player.h"
#include "playback/song_image.h"
#include "support/tool_song.h"

namespace
{
    using TestSupport::DemoModSong;

    // Goes from the highest byte down, shifting earlier ones up: the bytes 22 56 (hex) give
    // 0x5622, which is 22050. Offsets are not checked, so callers must first make sure the file is
    // long enough.
    std::uint32_t LittleEndian(const std::vector<unsigned char>& inBytes, std::size_t inOffset, int inByteCount)
    {
        std::uint32_t value = 0;
        for (int index = inByteCount - 1; index >= 0; --index)
            value = value << 8 | inBytes[inOffset + static_cast<std::size_t>(index)];
        return value;
    }

    // A failed run is reported but the file is read all the same, so callers check the size before
    // they decode anything.
    std::vector<unsigned char> RenderWav(const std::vector<std::string>& inOptions, const std::string& inName)
    {
        std::vector<std::string> arguments = {"wav"};
        arguments.insert(arguments.end(), inOptions.begin(), inOptions.end());
        arguments.insert(arguments.end(), {"song.qmr", inName});
        const TestSupport::ProgramOutcome outcome = DemoModSong().Run(arguments);
        EXPECT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        return TestSupport::ReadWholeFile(DemoModSong().Directory().PathOf(inName));
    }

    // The index counts samples behind the 44-byte header: sample 10 lies in bytes 64 and 65. The
    // cast restores the sign, so 0xFFFF becomes -1.
    std::int16_t Sample(const std::vector<unsigned char>& inWav, std::size_t inIndex)
    {
        return static_cast<std::int16_t>(LittleEndian(inWav, 44 + inIndex * 2, 2));
    }

    // The canonical 44-byte header of RIFF WAVE PCM: mono, 16 bits.
    TEST(WavVerb, HeaderAndLengthAsAsked)
    {
        const std::vector<unsigned char> wav = RenderWav({"--seconds", "3", "--rate", "22050"}, "three.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // The RIFF size leaves out its own tag and size field, 8 bytes together: 132,336 for this
        // file of 132,344.
        EXPECT_EQ(LittleEndian(wav, 4, 4), wav.size() - 8);
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(LittleEndian(wav, 16, 4), 16u);
        EXPECT_EQ(LittleEndian(wav, 20, 2), 1u);  // PCM
        EXPECT_EQ(LittleEndian(wav, 22, 2), 1u);  // mono
        EXPECT_EQ(LittleEndian(wav, 24, 4), 22050u);
        // Bytes per second, 22050 samples of 2 bytes each, not a sample rate.
        EXPECT_EQ(LittleEndian(wav, 28, 4), 44100u);
        EXPECT_EQ(LittleEndian(wav, 32, 2), 2u);
        EXPECT_EQ(LittleEndian(wav, 34, 2), 16u);
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
        EXPECT_EQ(LittleEndian(wav, 40, 4), 3u * 22050 * 2);
        EXPECT_EQ(wav.size(), 44u + 3 * 22050 * 2);
    }

    TEST(WavVerb, DefaultLengthIsTheSongUpToItsLoop)
    {
        // 1120 frames (the module's ticks, see InfoVerb) of 19,656 cycles at 985,248 cycles a second.
        const std::vector<unsigned char> wav = RenderWav({}, "whole.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(LittleEndian(wav, 24, 4), 44100u);
        // Rounding comes before doubling, so the length covers whole samples: about 985,385.56
        // becomes 985,386 samples or 1,970,772 bytes.
        EXPECT_EQ(LittleEndian(wav, 40, 4), 2 * static_cast<std::uint32_t>(std::llround(1120 * 19656.0 / 985248.0 * 44100)));
    }

    TEST(WavVerb, SoundsWhereverTheSongPlaysNotes)
    {
        constexpr unsigned Rate = 44100;
        const std::vector<unsigned char> wav = RenderWav({"--seconds", "4"}, "notes.wav");
        ASSERT_EQ(wav.size(), 44u + 4 * Rate * 2);

        // Frames in which the own core has a voice gated with a waveform: the song plays a note.
        const Playback::SongImage image = *Playback::SongImage::FromPrgFile(DemoModSong().SongPath());
        // 200 frames last about 3.99 seconds and so end inside the 4 seconds rendered; with more
        // frames the sample index below could run past the file.
        const Playback::PlaybackRun run = Playback::PlayInCore(image, *Playback::ReadDriverEntryPoints(image), 200);
        ASSERT_TRUE(run.Completed()) << run.m_Failure;
        int checkedFrames = 0;
        for (std::size_t frame = 0; frame < run.m_Frames.size(); ++frame)
        {
            // Gated with a waveform and a sustain level the ear can hear.
            bool playsNote = false;
            for (int voice = 0; voice < 3; ++voice)
            {
                const std::uint8_t control = run.m_Frames[frame].Control(voice);
                // Bit 0 of the control register is the gate and its upper four bits select
                // waveforms; the sustain level is the upper half of its register, so 0x10 is level
                // 1. One such voice is enough.
                playsNote = playsNote || ((control & 0x01) != 0 && (control & 0xF0) != 0 && run.m_Frames[frame].SustainRelease(voice) >= 0x10);
            }
            if (!playsNote)
                continue;
            // Frame 1 covers samples 879 to 1758. The end is computed just as the next frame's
            // start, so frames neither overlap nor leave gaps.
            const std::size_t first = static_cast<std::size_t>(frame * 19656.0 / 985248.0 * Rate);
            const std::size_t last = static_cast<std::size_t>((frame + 1) * 19656.0 / 985248.0 * Rate);
            int peak = 0;
            // Widened to int first, since the magnitude of -32768 does not fit 16 bits.
            for (std::size_t index = first; index < last; ++index)
                peak = std::max(peak, std::abs(static_cast<int>(Sample(wav, index))));
            EXPECT_GT(peak, 256) << "silent in frame " << frame;
            ++checkedFrames;
        }
        // Without this count the test would pass even if no frame qualified.
        EXPECT_GT(checkedFrames, 100);
    }

    TEST(WavVerb, ModelOptionChangesTheSound)
    {
        const std::vector<unsigned char> old = RenderWav({"--seconds", "1", "--model", "6581"}, "old.wav");
        const std::vector<unsigned char> recent = RenderWav({"--seconds", "1", "--model", "8580"}, "recent.wav");
        // Equal sizes first, so that the difference below lies in the content and not in the
        // length.
        ASSERT_EQ(old.size(), recent.size());
        EXPECT_NE(old, recent);
    }

    // On a terminal (script(1) gives the tool one) standard error shows a bar redrawn in place
    // up to 100%; elsewhere it stays empty.
    TEST(WavVerb, ProgressBarOnlyOnATerminal)
    {
        if (TestSupport::ReadWholeFile("/usr/bin/script").empty())
            GTEST_SKIP() << "no script(1)";
        const std::string command = std::string(QMR_TOOL_PATH) + " wav --seconds 2 song.qmr bar.wav";
        // With -e script passes on the command's exit status, which the next check needs. The
        // terminal merges both output streams, so the bar is looked for in m_Output.
        const TestSupport::ProgramOutcome terminal = TestSupport::RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, DemoModSong().Directory().GetPath());
        ASSERT_EQ(terminal.m_ExitStatus, 0) << terminal.m_Output;
        EXPECT_NE(terminal.m_Output.find("\r[" + std::string(40, '#') + "] 100%"), std::string::npos) << terminal.m_Output;

        const TestSupport::ProgramOutcome plain = DemoModSong().Run({"wav", "--seconds", "2", "song.qmr", "plain.wav"});
        ASSERT_EQ(plain.m_ExitStatus, 0);
        EXPECT_EQ(plain.m_Errors, "");
    }
}
