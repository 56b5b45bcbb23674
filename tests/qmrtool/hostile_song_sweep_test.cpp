/*
 * Damages builds the broken variants of the converted demo song, and the first test runs each of
 * them through every entry of VerbRuns in a fresh directory. ExpectSoundEnd holds the rules common
 * to all runs and tells the caller whether the run failed, which decides what the output file must
 * then contain. The second test turns this round, with a sound song and broken source modules.
 * Counts of failures at the end of both tests show that the damage really reached the tool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "playback/song_image.h"
#include "runtime/editor/driver/driver_info.h"
#include "support/checked_run.h"
#include "support/temp_directory.h"
#include "support/tool_song.h"

// Damaged song files through every verb of the tool: each run either succeeds and writes its
// output, or prints exactly one "ERROR:" line, exits with 1 and leaves every file as it was.
namespace
{
    using Bytes = std::vector<unsigned char>;

    // One broken song file. With m_Error set, every verb must fail with that text in its message;
    // left empty, success is accepted too, because random damage may hit bytes that do not matter.
    struct Damage
    {
        std::string m_Name;
        Bytes m_Song;
        std::string m_Error;  // a part of the one error line the damage must give; empty: either outcome
    };

    // One command line of the tool, run in a directory that holds both input files under the fixed
    // names.
    struct VerbRun
    {
        std::vector<std::string> m_Arguments;  // "song.qmr" is the damaged file, "song.mod" its source
        std::string m_Output;                  // the file the verb writes; empty for none
    };

    const VerbRun VerbRuns[] = {
        {{"info", "--json", "song.qmr"}, ""},
        {{"sid", "song.qmr", "out.sid"}, "out.sid"},
        {{"wav", "--seconds", "1", "--rate", "8000", "song.qmr", "out.wav"}, "out.wav"},
        {{"roll", "--seconds", "1", "song.qmr", "out.png"}, "out.png"},
        {{"roll", "--seconds", "1", "--source", "song.mod", "song.qmr", "out.png"}, "out.png"},
        {{"compare", "song.mod", "song.qmr"}, ""},
    };

    // Offsets into the PRG bytes of C64 addresses of the song file.
    std::size_t Offset(const Bytes& inSong, unsigned int inAddress) { return inAddress - (inSong[0] | inSong[1] << 8) + 2; }

    // Works on its own copy, so the caller's song stays whole for the next variant. The length
    // does not change, so inOffset plus the size of inBytes must stay within the song.
    Bytes Poke(Bytes inSong, std::size_t inOffset, const Bytes& inBytes)
    {
        std::copy(inBytes.begin(), inBytes.end(), inSong.begin() + static_cast<long>(inOffset));
        return inSong;
    }

    std::vector<Damage> Damages(const Bytes& inSong)
    {
        // The song passed in must be sound: the image and the driver description are used
        // unchecked to find the places worth damaging.
        const Playback::SongImage image = *Playback::SongImage::FromPrg(inSong);
        const std::unique_ptr<Editor::DriverInfo> info = Playback::ParseDriverInfo(image);
        const Editor::DriverInfo::DriverCommon& common = info->GetDriverCommon();
        const Editor::DriverInfo::MusicData& music = info->GetMusicData();
        // Addresses become file offsets by taking off the load address and adding its two bytes:
        // loaded at $1000, address $1010 is at offset $10 + 2 = 18.
        const std::size_t init = Offset(inSong, common.m_InitAddress);
        const std::size_t update = Offset(inSong, common.m_UpdateAddress);
        const std::size_t orderList = Offset(inSong, music.m_OrderListTrack1Address);
        // The offset just past the tenth sequence. The cut made from it below ends one byte
        // earlier, so the last of these sequences is incomplete.
        const std::size_t musicEnd = Offset(inSong, music.m_Sequence00Address + 10 * music.m_SequenceSize);
        // Split an address into the low and high operand bytes of a JMP, which the 6502 stores low
        // byte first.
        const auto low = [](unsigned int inWord) { return static_cast<unsigned char>(inWord); };
        const auto high = [](unsigned int inWord) { return static_cast<unsigned char>(inWord >> 8); };

        // Each entry breaks one thing and names the message it must lead to. Offset 0 is the load
        // address, so 00 FF moves the song to $FF00, where only 256 bytes are left. Offset 2 is
        // the identifier, low byte first, so 38 13 reads as $1338. In the stack entry PHA and PLA
        // cancel out, and the second PHA leaves a byte that RTS takes for part of its return
        // address. m_SequenceCount is one past the last sequence number, while m_SequenceCount - 1
        // is a number the driver has but the file does not reach.
        std::vector<Damage> damages = {
            {"empty", {}, "is too short to hold a driver"},
            {"load address only", Bytes(inSong.begin(), inSong.begin() + 2), "is too short to hold a driver"},
            {"three bytes", Bytes(inSong.begin(), inSong.begin() + 3), "is too short to hold a driver"},
            {"cut in the descriptor", Bytes(inSong.begin(), inSong.begin() + 40), "driver description is missing or damaged"},
            {"cut before the music ends", Bytes(inSong.begin(), inSong.begin() + static_cast<long>(musicEnd) - 1), "is truncated"},
            {"cut in the auxiliary data", Bytes(inSong.end() - 3, inSong.end()).empty() ? Bytes() : Bytes(inSong.begin(), inSong.end() - 3), "auxiliary data"},
            {"larger than C64 memory", Bytes(0x10003, 0x37), "is larger than C64 memory"},
            {"runs past the top of memory", Poke(inSong, 0, {0x00, 0xFF}), "runs past the top of C64 memory"},
            {"wrong identifier", Poke(inSong, 2, {0x38, 0x13}), "does not begin with the driver identifier $1337"},
            {"a PRG of no driver", Bytes{0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, 0x32, 0x30, 0x36, 0x31, 0x00, 0x00, 0x00}, "does not begin with the driver identifier"},
            {"init executes BRK", Poke(inSong, init, {0x00}), "does not play: init: BRK at $"},
            {"init executes an illegal opcode", Poke(inSong, init, {0x02}), "does not play: init: illegal opcode $02"},
            {"init never returns", Poke(inSong, init, {0x4C, low(common.m_InitAddress), high(common.m_InitAddress)}), "does not play: init: still running"},
            {"update executes BRK", Poke(inSong, update, {0x00}), "does not play: update of frame 0: BRK at $"},
            {"update executes an illegal opcode", Poke(inSong, update, {0xFF}), "does not play: update of frame 0: illegal opcode $FF"},
            {"update never returns", Poke(inSong, update, {0x4C, low(common.m_UpdateAddress), high(common.m_UpdateAddress)}), "does not play: update of frame 0: still running"},
            {"update leaves a byte on the stack", Poke(inSong, update, {0x48, 0x68, 0x48, 0x60}), "does not play: update of frame 0"},
            {"order list plays a sequence past the driver's", Poke(inSong, orderList + 1, {music.m_SequenceCount}), "which its driver does not have"},
            {"order list plays a sequence past the file", Poke(inSong, orderList + 1, {static_cast<unsigned char>(music.m_SequenceCount - 1)}), "is truncated: its music data ends at"},
            {"order list without an end", Poke(inSong, orderList, Bytes(256, 0x01)), "has no end mark"},
        };

        // Random damage anywhere in the descriptor blocks, the player and the music data.
        std::mt19937 random(17);
        // Starts at 2 to leave the load address alone, whose damage has its own entry above. The
        // fixed seed repeats the same damage on every run with the same standard library.
        std::uniform_int_distribution<std::size_t> offsets(2, inSong.size() - 1);
        std::uniform_int_distribution<int> values(0, 255);
        for (int variant = 0; variant < 12; ++variant)
        {
            Bytes damaged = inSong;
            // Writes one to four random bytes: variant 0 gets one, variant 3 gets four and variant
            // 4 starts again at one. Two writes may hit the same offset, and a write may happen to
            // keep the old value.
            for (int flip = 0; flip <= variant % 4; ++flip)
                damaged[offsets(random)] = static_cast<unsigned char>(values(random));
            damages.push_back({"flips " + std::to_string(variant), damaged, ""});
        }
        // Cuts at init and update end the file right before the first byte of that routine, and
        // the last cut drops a single byte.
        for (const std::size_t cut : {std::size_t{10}, init, update, inSong.size() / 2, inSong.size() - 1})
            damages.push_back({"cut to " + std::to_string(cut), Bytes(inSong.begin(), inSong.begin() + static_cast<long>(cut)), ""});
        return damages;
    }

    // What every run must keep to: no sanitizer finding, and on failure status 1 with one
    // "ERROR:" line and the directory as it was. Whether the run failed.
    bool ExpectSoundEnd(const TestSupport::ProgramOutcome& inOutcome, const TestSupport::TempDirectory& inWork, const std::vector<std::string>& inNamesBefore)
    {
        // The sanitizers print their findings to the error stream, so these checks come before the
        // exit status is looked at and also cover a run that ends with 0.
        EXPECT_EQ(inOutcome.m_Errors.find("Sanitizer"), std::string::npos) << inOutcome.m_Errors;
        EXPECT_EQ(inOutcome.m_Errors.find("runtime error:"), std::string::npos) << inOutcome.m_Errors;
        if (inOutcome.m_ExitStatus == 0)
        {
            EXPECT_EQ(inOutcome.m_Errors, "");
            return false;
        }
        EXPECT_EQ(inOutcome.m_ExitStatus, 1);
        EXPECT_EQ(inOutcome.m_Errors.rfind("ERROR: ", 0), 0u) << inOutcome.m_Errors;
        // Together with the prefix check, one newline in all means that the message is a single
        // "ERROR:" line.
        EXPECT_EQ(std::count(inOutcome.m_Errors.begin(), inOutcome.m_Errors.end(), '\n'), 1) << inOutcome.m_Errors;
        // Compares names only, which catches files that were added or removed. Whether contents
        // changed is for the caller to check.
        EXPECT_EQ(inWork.ListNames(), inNamesBefore);
        return true;
    }

    TEST(HostileSongSweep, EveryVerbEndsSoundlyOnDamagedSongFiles)
    {
        // Without a converted song there is nothing to damage, so the sweep stops here before the
        // file is read.
        ASSERT_TRUE(TestSupport::DemoModSong().IsConverted());
        const Bytes song = TestSupport::ReadWholeFile(TestSupport::DemoModSong().SongPath());
        // Known content for an output file that is there beforehand, to tell a kept file from an
        // overwritten one.
        const Bytes existing = {'k', 'e', 'e', 'p'};
        int failures = 0;
        bool outputExists = false;
        for (const Damage& damage : Damages(song))
        {
            for (const VerbRun& run : VerbRuns)
            {
                SCOPED_TRACE(damage.m_Name + ", " + run.m_Arguments[0]);
                const TestSupport::TempDirectory work;
                work.WriteFile("song.qmr", damage.m_Song);
                work.WriteFile("song.mod", TestSupport::ToolSong::Example("demo.mod"));
                // Every other run finds an output file there already.
                outputExists = !outputExists && !run.m_Output.empty();
                // The flag depends on the order of VerbRuns. From false it goes false, true,
                // false, true, false, false, so sid and the roll without a source find a file,
                // while wav and the roll with one do not. It ends on false, which gives each
                // damage the same pattern.
                if (outputExists)
                    work.WriteFile(run.m_Output, existing);
                // Taken after the old output is written, so that file has to be there still when a
                // run fails.
                const std::vector<std::string> before = work.ListNames();

                const TestSupport::ProgramOutcome outcome = TestSupport::RunTool(run.m_Arguments, work.GetPath());
                if (!damage.m_Error.empty())
                {
                    EXPECT_EQ(outcome.m_ExitStatus, 1);
                    EXPECT_NE(outcome.m_Errors.find(damage.m_Error), std::string::npos) << outcome.m_Errors;
                }
                if (!ExpectSoundEnd(outcome, work, before))
                {
                    if (!run.m_Output.empty())
                    {
                        // A run that reports success must have replaced the old content with its
                        // own.
                        EXPECT_NE(TestSupport::ReadWholeFile(work.PathOf(run.m_Output)), existing);
                    }
                    continue;
                }
                ++failures;
                if (outputExists)
                {
                    // A failed run must leave the earlier output byte for byte, so the tool may
                    // not empty or overwrite it before it knows that the song plays.
                    EXPECT_EQ(TestSupport::ReadWholeFile(work.PathOf(run.m_Output)), existing);
                }
                EXPECT_EQ(TestSupport::ReadWholeFile(work.PathOf("song.qmr")), damage.m_Song);
            }
        }
        // The 20 damages with a named error must fail in all 6 runs, which makes 120 failures
        // before any of the random ones. Change the limit when either table shrinks.
        EXPECT_GT(failures, 100);
    }

    // Damaged sources for the two verbs that read one, with a sound song: libopenmpt reads what
    // it can, and the tool either reports or fails with one error line and writes nothing.
    TEST(HostileSongSweep, CompareAndSourceRollEndSoundlyOnDamagedModules)
    {
        const Bytes module = TestSupport::ToolSong::Example("demo.mod");
        const Bytes song = TestSupport::ReadWholeFile(TestSupport::DemoModSong().SongPath());
        std::vector<std::pair<std::string, Bytes>> modules;
        // A MOD keeps its four-byte signature at offset 1080, so the cuts at 1080 and 1084 end the
        // file right before and right after it. At 2000 the header is whole and the rest is cut
        // off.
        for (const std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{1080}, std::size_t{1084}, std::size_t{2000}, module.size() - 1})
            modules.emplace_back("cut to " + std::to_string(cut), Bytes(module.begin(), module.begin() + static_cast<long>(cut)));
        std::mt19937 random(71);
        // Offsets 0 to 1083 keep the random bytes within the header and its signature, where they
        // can change what the module claims about itself.
        std::uniform_int_distribution<std::size_t> offsets(0, 1083);
        std::uniform_int_distribution<int> values(0, 255);
        for (int variant = 0; variant < 12; ++variant)
        {
            Bytes damaged = module;
            // One to six writes, each number used by two of the twelve variants.
            for (int flip = 0; flip < 1 + variant % 6; ++flip)
                damaged[offsets(random)] = static_cast<unsigned char>(values(random));
            modules.emplace_back("flips " + std::to_string(variant), damaged);
        }

        int failures = 0;
        for (const auto& [name, bytes] : modules)
        {
            for (const std::vector<std::string>& arguments : {std::vector<std::string>{"compare", "song.mod", "song.qmr"},
                                                              std::vector<std::string>{"roll", "--seconds", "2", "--source", "song.mod", "song.qmr", "out.png"}})
            {
                SCOPED_TRACE(name + ", " + arguments[0]);
                const TestSupport::TempDirectory work;
                work.WriteFile("song.qmr", song);
                work.WriteFile("song.mod", bytes);
                const std::vector<std::string> before = work.ListNames();
                // No output file is written beforehand here, so a failed roll that left an out.png
                // would change the list of names.
                failures += ExpectSoundEnd(TestSupport::RunTool(arguments, work.GetPath()), work, before) ? 1 : 0;
            }
        }
        // Only one failure is asked for, because libopenmpt plays many damaged modules and a run
        // that then succeeds is sound as well.
        EXPECT_GT(failures, 0);
    }
}
