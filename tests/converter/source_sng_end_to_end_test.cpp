/*
 * Runs the converter program as a separate process and judges it from outside, by its exit status,
 * its two output streams and the file it leaves. Each test gets a temporary working directory with
 * a copy of the driver; Run() writes a song there and starts the program on it. ExpectFailure()
 * holds what a refused song must look like, while accepted songs are loaded back. The inputs are
 * built songs at and past the limits, cut and damaged ones, the demo song and, where they are
 * installed, GoatTracker's example songs, which Outline() reads on its own for comparison.
 */
#include "converter/qmr_interface.h"
#include "support/program_run.h"
#include "support/sng_builder.h"
#include "support/song_file_reader.h"
#include "support/temp_directory.h"
#include "support/test_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;
    using testing::HasSubstr;
    using testing::Not;
    using TestSupport::SngBuilder;
    using TestSupport::SngInstrument;
    using TestSupport::SngRow;
    using Bytes = std::vector<unsigned char>;
    using Entry = TestSupport::SongFileReader::Entry;

    // The same relative path is used below the source directory and below the working directory.
    const std::string DriverFile = "drivers/qmrdriver11_00.prg";
    const std::string Detected = "  SNG format from GoatTracker 2 detected.\n\n";
    const std::string Truncated = "\nERROR: The source file is truncated or damaged.\n";
    const std::string SubtuneWarning = "WARNING: Multiple sub tunes are not supported by QMR yet; only the first sub tune will be converted.\n";
    const std::string VibratoNotice = "Ignored vibrato set directly in GT2 instrument $01; please use QMR command $01 instead.\n";
    const std::string DelayWarning = "WARNING: Delay values in the wave table are not supported and will be ignored.\n";
    const std::string TooManyInstruments = "\nERROR: Song is too complex; exceeded the 32 available instruments for Quenmar.";
    const std::string TooManyCommands = "\nERROR: Song is too complex; exceeded the 64 available commands for Quenmar.";
    // This text belongs to commands that patterns append until the table is full. Too many speed
    // rows give TooManyCommands instead, before any pattern is converted.
    const std::string TooManyCommandRows = "\nSong is too complex; exceeded the 64 rows available in the \"Commands\" table.\n";
    const std::string TooManySequences = "\nERROR: Song is too complex; exceeded the 127 available sequences for Quenmar.";

    // A song that uses every section and gives one message in each of the first three.
    SngBuilder MessageInEverySection()
    {
        SngInstrument vibrato;
        // A delay other than zero is what brings up the vibrato notice.
        vibrato.m_VibratoDelay = 4;
        SngBuilder builder;
        // The second subtune and the wave row starting with 0x02 cause the other two messages. The
        // sections behind the wave table add none, so the expected text stops growing there.
        builder.Subtune({ 0x00, 0x01 }, { 0x01 }, { 0x00 })
            .Subtune({ 0x01 }, { 0x00 }, { 0x01 })
            .Instrument(vibrato)
            .Wave({ { 0x41, 0x00 }, { 0x02, 0x00 }, { 0xff, 0x00 } })
            .Pulse({ { 0x88, 0x00 }, { 0xff, 0x00 } })
            .Filter({ { 0x90, 0xf1 }, { 0x00, 0x40 }, { 0xff, 0x00 } })
            .Speed({ { 0x00, 0x20 } })
            .Pattern({ { 0x70, 1, 0xf, 0x04 }, { 0xbd, 0, 0, 0 } })
            .Pattern({ { 0x72, 1, 0x1, 0x01 } });
        return builder;
    }

    // The order lists play pattern 0 although the song has no patterns, which the converter
    // accepts.
    SngBuilder WithInstruments(int inCount)
    {
        SngBuilder builder;
        builder.Subtune({ 0x00 }, { 0x00 }, { 0x00 });
        for (int count = 0; count < inCount; ++count)
            builder.Instrument({});
        return builder;
    }

    // Only pattern 0 is played, so a refusal can come from the number of patterns alone and not
    // from an order list.
    SngBuilder WithPatterns(int inCount)
    {
        SngBuilder builder;
        builder.Subtune({ 0x00 }, { 0x00 }, { 0x00 });
        for (int count = 0; count < inCount; ++count)
            builder.Pattern({ { 0x70, 0, 0, 0 } });
        return builder;
    }

    Bytes CutAt(const SngBuilder& inBuilder, std::size_t inLength)
    {
        // The length must not exceed the song's size, since resize would otherwise add zero bytes
        // instead of cutting.
        Bytes bytes = inBuilder.Build();
        bytes.resize(inLength);
        return bytes;
    }

    // A working directory with the driver, in which the tool converts song.sng.
    class SngEndToEndTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The folder has to exist first, because copy_file does not create it. A copy that
            // fails throws, and GoogleTest reports that as a failure of the test.
            fs::create_directories(m_Work.PathOf("drivers"));
            fs::copy_file(std::string(QMR_SOURCE_DIR) + "/" + DriverFile, m_Work.PathOf(DriverFile));
        }

        TestSupport::ProgramOutcome Run(const Bytes& inSong, const std::string& inName = "song.sng") const
        {
            // The program gets the bare file name and runs inside the working directory, so its
            // output lands beside the song, under the song's name with the ending .qmr.
            m_Work.WriteFile(inName, inSong);
            return TestSupport::RunProgram(QMR_CONVERTER_PATH, { inName }, m_Work.GetPath());
        }

        bool IsSaved(const std::string& inName = "song.qmr") const { return fs::exists(m_Work.PathOf(inName)); }

        // Standard output from the format line on: the banner before it is the front end's.
        static std::string AfterBanner(const std::string& inOutput)
        {
            const std::size_t start = inOutput.find(Detected);
            // A missing format line returns the whole output inside a marker text. That cannot
            // equal the expected text, so the comparison fails and shows what was printed.
            return start == std::string::npos ? "<no format line in: " + inOutput + ">" : inOutput.substr(start);
        }

        static std::string Converting()
        {
            // The platform is declared first, so that it outlives the interface that points to it.
            TestSupport::TestPlatform platform;
            QMR::Interface driver(&platform);
            const bool loaded = driver.LoadFile(std::string(QMR_SOURCE_DIR) + "/" + DriverFile);
            // The name is read from the driver in the source directory, so the tests need no
            // change when a driver brings another name.
            return Detected + "Converting to \"" + (loaded ? driver.GetDriverName() : "<no driver>") + "\" now.\n";
        }

        void ExpectFailure(const TestSupport::ProgramOutcome& inOutcome, const std::string& inErrors, const std::string& inCase) const
        {
            // The error text must match as a whole, so earlier warnings have to be part of what
            // the caller passes.
            EXPECT_EQ(inOutcome.m_Errors, inErrors) << inCase;
            EXPECT_EQ(inOutcome.m_ExitStatus, 1) << inCase;
            // Equality means that nothing was printed after the line that announces the
            // conversion, neither a report nor a saved file.
            EXPECT_EQ(AfterBanner(inOutcome.m_Output), Converting()) << inCase;
            // A file left by an earlier run would fail this, so a test that has converted a song
            // must remove song.qmr before it calls this.
            EXPECT_FALSE(IsSaved()) << inCase;
        }

        TestSupport::TempDirectory m_Work;
    };

    TEST_F(SngEndToEndTest, AFileCutShortStopsInTheSectionWhereItEnds)
    {
        const SngBuilder builder = MessageInEverySection();
        const auto offsets = builder.SectionOffsets();
        const std::size_t size = builder.Build().size();

        // The messages of the sections before the cut come first: each section is checked as it is reached.
        const std::string before[SngBuilder::SectionCount] = { "", "", SubtuneWarning, SubtuneWarning + VibratoNotice,
                                                               SubtuneWarning + VibratoNotice + DelayWarning, SubtuneWarning + VibratoNotice + DelayWarning,
                                                               SubtuneWarning + VibratoNotice + DelayWarning, SubtuneWarning + VibratoNotice + DelayWarning };
        // The loop starts behind the identification, because without that the format would not be
        // recognised; a file with nothing else is checked after the loop.
        for (int section = SngBuilder::SubtuneCount; section < SngBuilder::SectionCount; ++section)
        {
            // A section ends where the next one starts, and the last one ends with the file.
            const std::size_t end = section + 1 < SngBuilder::SectionCount ? offsets[section + 1] : size;
            // One cut leaves nothing of the section and the other leaves all but its last byte.
            // For a section of a single byte both lengths are the same.
            for (std::size_t length : { offsets[section], end - 1 })
            {
                const std::string name = "section " + std::to_string(section) + ", " + std::to_string(length) + " bytes";
                ExpectFailure(Run(CutAt(builder, length)), before[section] + Truncated, name);
            }
        }
        ExpectFailure(Run(CutAt(builder, 4)), Truncated, "identification only");

        // The uncut song is run last, since it leaves a saved file. It shows that the song is good
        // and that the cuts alone caused the errors.
        const TestSupport::ProgramOutcome whole = Run(builder.Build());
        EXPECT_EQ(whole.m_ExitStatus, 0);
        EXPECT_EQ(whole.m_Errors, SubtuneWarning + VibratoNotice + DelayWarning);
        EXPECT_TRUE(IsSaved());
    }

    TEST_F(SngEndToEndTest, LimitsStopTheConversionAfterTheirSectionIsComplete)
    {
        struct Case
        {
            std::string m_Name;
            Bytes m_Song;
            std::string m_Errors;
        };
        const SngBuilder instruments = WithInstruments(32);
        const SngBuilder patterns = WithPatterns(128);
        SngBuilder speeds;
        // 63 speed rows, row 0 and the tie command would need 65 command rows, one more than there
        // are.
        speeds.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Speed(SngBuilder::TableRows(63, { 0x00, 0x10 }));
        // Each limit on a count is tried twice. The whole song must give the limit's message, but
        // with the last byte of the section missing the file must be reported as truncated, so a
        // section has to be read to its end before its size is judged. The order list cases go
        // from 0x7f, the first number too high, to 0xcf, the last value that is still a pattern
        // and not a repeat.
        const std::vector<Case> cases = {
            { "32 instruments", instruments.Build(), TooManyInstruments },
            { "32 instruments, the last one cut", CutAt(instruments, instruments.SectionOffsets()[SngBuilder::WaveTable] - 1), Truncated },
            { "63 speed rows", speeds.Build(), TooManyCommands },
            { "63 speed rows, the last one cut", CutAt(speeds, speeds.SectionOffsets()[SngBuilder::Patterns] - 1), Truncated },
            { "128 patterns", patterns.Build(), TooManySequences },
            { "128 patterns, the last one cut", CutAt(patterns, patterns.Build().size() - 1), Truncated },
            { "pattern 0x80 in an order list", SngBuilder().Subtune({ 0x00 }, { 0x80 }, { 0x00 }).Build(), TooManySequences },
            { "pattern 0xcf in an order list", SngBuilder().Subtune({ 0x00 }, { 0x00 }, { 0xd3, 0xcf }).Build(), TooManySequences },
            { "pattern 0x7f, one past the 127 sequences", SngBuilder().Subtune({ 0x7f }, { 0x00 }, { 0x00 }).Build(), TooManySequences },
            // The error comes from the first subtune, before the walk reaches the second.
            { "two subtunes, pattern 0x80 in the first",
              SngBuilder().Subtune({ 0x00 }, { 0x80 }, { 0x00 }).Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Build(), TooManySequences },
        };
        for (const Case& test : cases)
            ExpectFailure(Run(test.m_Song), test.m_Errors, test.m_Name);
    }

    TEST_F(SngEndToEndTest, TheLargestSongsWithinTheLimitsConvert)
    {
        struct Case
        {
            std::string m_Name;
            Bytes m_Song;
            std::string m_Errors;
        };
        SngBuilder speeds;
        // Together with row 0 and the tie command, 62 speed rows fill the 64 command rows exactly.
        speeds.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Speed(SngBuilder::TableRows(62, { 0x00, 0x10 }));
        // These are the neighbours of the refused songs: 31 instruments beside row 0 fill 32 rows,
        // and 127 patterns have the numbers 0x00 to 0x7e.
        const std::vector<Case> cases = {
            { "31 instruments", WithInstruments(31).Build(), "" },
            { "62 speed rows", speeds.Build(), "" },
            { "127 patterns", WithPatterns(127).Build(), "" },
            { "pattern 0x7e in an order list", SngBuilder().Subtune({ 0x7e }, { 0x00 }, { 0x00 }).Build(), "" },
            // Only the first subtune's pattern numbers must fit.
            { "pattern 0xcf in the second subtune", SngBuilder().Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Subtune({ 0xcf }, { 0x00 }, { 0x00 }).Build(),
              SubtuneWarning },
        };
        for (const Case& test : cases)
        {
            const TestSupport::ProgramOutcome outcome = Run(test.m_Song);
            EXPECT_EQ(outcome.m_Errors, test.m_Errors) << test.m_Name;
            EXPECT_EQ(outcome.m_ExitStatus, 0) << test.m_Name;
            // The file of the case before is still there, so this line is what shows that the
            // present run has saved its own.
            EXPECT_THAT(outcome.m_Output, HasSubstr("\nSaved \"song.qmr\" file.\n")) << test.m_Name;
            EXPECT_TRUE(TestSupport::LoadedSong(m_Work.PathOf("song.qmr")).IsLoaded()) << test.m_Name;
        }
    }

    // A driver whose "Pulse" table has only 16 rows, made from the real one.
    Bytes DriverWithSmallPulseTable()
    {
        Bytes driver = TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/" + DriverFile);
        // The definition's name in screen codes and its end byte; the row count word follows 10 bytes later.
        const Bytes name = { 0x50, 0x15, 0x0c, 0x13, 0x05, 0x00 };
        const auto found = std::search(driver.begin(), driver.end(), name.begin(), name.end());
        // An empty result tells the caller that the table was not found; the test stops on it
        // before it replaces the driver.
        if (found == driver.end())
            return {};
        // Size less one leads to the end byte of the name, and the count lies 10 bytes behind
        // that. For a name found at 1000 the end byte is at 1005 and the count at 1015.
        const std::size_t rows = static_cast<std::size_t>(found - driver.begin()) + name.size() - 1 + 10;
        // The count is a word with its low byte first.
        driver[rows] = 16;
        driver[rows + 1] = 0;
        return driver;
    }

    TEST_F(SngEndToEndTest, AProgramTableLongerThanTheDriversStopsBeforeItIsWritten)
    {
        const Bytes driver = DriverWithSmallPulseTable();
        ASSERT_FALSE(driver.empty()) << "no \"Pulse\" table definition in the driver";
        // This replaces the copy in this test's own directory; the driver in the source tree stays
        // as it is.
        m_Work.WriteFile(DriverFile, driver);

        SngBuilder fits;
        // 15 rows and the stop row 0 fill the 16 rows exactly.
        fits.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Pulse(SngBuilder::TableRows(15, { 0x88, 0x00 }));
        const TestSupport::ProgramOutcome fitting = Run(fits.Build());
        EXPECT_EQ(fitting.m_Errors, "");
        EXPECT_EQ(fitting.m_ExitStatus, 0);
        ASSERT_TRUE(IsSaved());
        // The failure checks below expect that no saved file exists.
        fs::remove(m_Work.PathOf("song.qmr"));

        // Rows 1 to 16 and the stop row 0 need 17 rows.
        SngBuilder too_long;
        too_long.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Pulse(SngBuilder::TableRows(16, { 0x88, 0x00 }));
        ExpectFailure(Run(too_long.Build()), "\nSong is too complex; exceeded the 16 rows available in the \"Pulse\" table.\n", "16 rows");
        // A cut table is reported as such, before its size is looked at.
        ExpectFailure(Run(CutAt(too_long, too_long.SectionOffsets()[SngBuilder::FilterTable] - 1)), Truncated, "16 rows, cut");
    }

    TEST_F(SngEndToEndTest, TheDemoSongIsWhatItsScriptWrites)
    {
        const std::string fresh = m_Work.PathOf("demo.sng");
        // The script is started through env, which finds python3 on the search path, and writes
        // its song into the temporary directory.
        const TestSupport::ProgramOutcome outcome =
            TestSupport::RunProgram("/usr/bin/env", { "python3", std::string(QMR_SOURCE_DIR) + "/scripts/make_demo_sng.py", fresh });
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        // The stored demo song and the script have to agree byte for byte, so a change to the
        // script means that the song must be written anew.
        EXPECT_EQ(TestSupport::ReadWholeFile(fresh), TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/examples/demo.sng"));
    }

    TEST_F(SngEndToEndTest, TheDemoSongConvertsAndLoadsBack)
    {
        const Bytes demo = TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/examples/demo.sng");
        // The test stops here when the demo song could not be read, since the checks below depend
        // on its contents.
        ASSERT_FALSE(demo.empty());
        const TestSupport::ProgramOutcome outcome = Run(demo, "demo.sng");

        EXPECT_EQ(outcome.m_ExitStatus, 0);
        EXPECT_EQ(outcome.m_Errors, "WARNING: SNG command F03-F7F (Additional tempo changes) is not supported by the QMR driver.\n");
        // Rows 0 to 4 are the reserved row, the three speed rows and the tie; 5 to 11 the vibrato,
        // portamento, slide down, filter, two envelope and wave commands.
        const std::string report = "First tempo command with speed 6 set as speed 5 in the \"Tempo\" table.\n"
                                   "\n  GT2 commands used:       1xx 2xx 3xx 4xx 5xy 6xy 8xx Axx Fxx \n"
                                   "  QMR commands allocated:  12\n"
                                   "\nSaved \"demo.qmr\" file.\n";
        // The whole text is compared, so the order of the report's lines and its blank lines count
        // too.
        EXPECT_EQ(AfterBanner(outcome.m_Output), Converting() + report);

        const TestSupport::LoadedSong song(m_Work.PathOf("demo.qmr"));
        ASSERT_TRUE(song.IsLoaded());
        // 0xa0 is no transposition. The third play of pattern 0 is raised by 5, and the entry
        // behind it is back at 0xa0.
        EXPECT_EQ(song.GetReader().OrderList(0), (std::vector<Entry>{ { 0xa0, 0x00 }, { 0xa0, 0x00 }, { 0xa5, 0x00 }, { 0xa0, 0x01 }, { 0xff, 0x00 } }));
        EXPECT_EQ(song.GetReader().OrderList(1), (std::vector<Entry>{ { 0xa0, 0x02 }, { 0xa0, 0x02 }, { 0xa0, 0x04 }, { 0xff, 0x00 } }));
        EXPECT_EQ(song.GetReader().OrderList(2), (std::vector<Entry>{ { 0xa0, 0x03 }, { 0xa0, 0x03 }, { 0xa0, 0x03 }, { 0xff, 0x00 } }));
        // The order lists above name sequences 0 to 4, so all five are in the saved file.
        for (int sequence = 0; sequence < 5; ++sequence)
            EXPECT_EQ(song.GetReader().Sequence(sequence).size(), 16u) << sequence;
        // The pad: filter program 1, the fixed pulse width at 5, the chord at wave row 6.
        EXPECT_EQ(song.TableRow(0, 3), (Bytes{ 0x88, 0xaa, 0x50, 0x01, 0x05, 0x06 }));
        EXPECT_EQ(song.TableRow(7, 0), Bytes{ 0x05 });
    }

    TEST_F(SngEndToEndTest, DamagedSongsConvertOrStopWithOneMessage)
    {
        const Bytes demo = TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/examples/demo.sng");
        // The changes start at byte 100, so something has to lie behind it; otherwise the range
        // passed to the generator would be zero and its division would fail.
        ASSERT_GT(demo.size(), 101u);
        // Warnings may come before the error, so a refused song is recognised by how its error
        // text ends.
        const std::vector<std::string> endings = { Truncated, TooManyInstruments, TooManyCommands, TooManySequences, TooManyCommandRows,
                                                   "\nERROR: Could not pack the data before saving it." };

        // Bytes behind the header changed at random, and every other file cut short somewhere
        // (a fixed seed, so that every run tries the same files).
        unsigned int seed = 12345;
        // A linear congruential generator that relies on unsigned arithmetic wrapping round. The
        // lowest 8 bits are dropped because they repeat after few steps. One more or one less call
        // anywhere changes all files that follow.
        const auto next = [&seed](unsigned int inRange) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % inRange;
        };
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            Bytes song = demo;
            // The count is drawn once, before the loop, and lies between 1 and 12. The same byte
            // may be hit more than once.
            for (unsigned int change = 0, count = 1 + next(12); change < count; ++change)
                song[100 + next(static_cast<unsigned int>(song.size() - 100))] = static_cast<unsigned char>(next(256));
            // Odd attempts are cut to a length from 4 bytes up to one less than the whole, so the
            // identification always remains.
            if (attempt % 2 == 1)
                song.resize(4 + next(static_cast<unsigned int>(song.size() - 4)));
            // Without this, a file saved by an earlier attempt would make a refused song look
            // saved. Nothing happens when there is no such file.
            fs::remove(m_Work.PathOf("song.qmr"));
            const TestSupport::ProgramOutcome outcome = Run(song);

            const std::string name = "attempt " + std::to_string(attempt);
            if (outcome.m_ExitStatus == 0)
            {
                EXPECT_THAT(outcome.m_Output, testing::EndsWith("\nSaved \"song.qmr\" file.\n")) << name;
                EXPECT_TRUE(TestSupport::LoadedSong(m_Work.PathOf("song.qmr")).IsLoaded()) << name;
                continue;
            }
            // A status other than 0 and 1, such as that of a crash, fails here.
            EXPECT_EQ(outcome.m_ExitStatus, 1) << name << ": " << outcome.m_Errors;
            // The size is compared first, because the start position is an unsigned difference
            // that would wrap round for a text shorter than the ending.
            EXPECT_TRUE(std::any_of(endings.begin(), endings.end(), [&](const std::string& inEnding) {
                return outcome.m_Errors.size() >= inEnding.size() && outcome.m_Errors.compare(outcome.m_Errors.size() - inEnding.size(), inEnding.size(), inEnding) == 0;
            })) << name << ": " << outcome.m_Errors;
            EXPECT_FALSE(IsSaved()) << name;
        }
    }

    // The first subtune of a GoatTracker 2 song as the tool must convert it, read independently.
    struct SongOutline
    {
        // One list per track, with the repeats already spelled out and without the end entry.
        std::array<std::vector<Entry>, 3> m_OrderLists;
        // The six bytes are in the order of the converted instrument table, not in that of the
        // song.
        std::vector<std::array<unsigned char, 6>> m_Instruments;
        // The counts are those in the file, which include the end row of each pattern.
        std::vector<int> m_PatternRows;
    };

    SongOutline Outline(const Bytes& inSong)
    {
        SongOutline outline;
        // The number of subtunes is the byte at offset 100. The walk then goes through the
        // sections in file order, as each one's place follows from the lengths before it. Reads
        // with at() throw when a length leads past the end of the file.
        std::size_t position = 100;
        const int subtunes = inSong.at(position++);
        // Lists beyond the first three belong to other subtunes. They are stepped over but not
        // recorded, since the sections behind them can be found in no other way.
        for (int list = 0; list < subtunes * 3; ++list)
        {
            const int length = inSong.at(position);
            unsigned char transposition = 0xa0;
            int repeats = 1;
            for (int index = 1; index <= length && list < 3; ++index)
            {
                const unsigned char value = inSong.at(position + index);
                // The higher range has to be tested first, as its values also pass the test for
                // repeats. 0xe0 gives 0x90, 0xf0 gives 0xa0 and 0xfc gives 0xac.
                if (value >= 0xe0)
                    transposition = static_cast<unsigned char>(0xa0 + value - 0xf0);
                else if (value >= 0xd0)
                    repeats = (value & 0x0f) + 1;
                else
                {
                    // The repeat count holds for one pattern and then falls back to 1, while the
                    // transposition stays until the next one.
                    outline.m_OrderLists[list].insert(outline.m_OrderLists[list].end(), repeats, Entry{ transposition, value });
                    repeats = 1;
                }
            }
            // The step covers the length byte, the values and one more byte behind them.
            position += length + 2;
        }
        const int instruments = inSong.at(position++);
        // A record is 25 bytes: the nine that are used here or skipped, and 16 for the name.
        for (int number = 0; number < instruments; ++number, position += 25)
        {
            const unsigned char* record = inSong.data() + position;
            // Bytes 7, 4 and 8 are the gate timer, the filter pointer and the first wave. With
            // 0x02, 5 and 0x41 the flags are 0x80 + 0x40 = 0xc0.
            const unsigned char flags = ((record[7] & 0x80) == 0 ? 0x80 : 0) | (record[4] != 0 ? 0x40 : 0) | (record[8] == 0x09 ? 0x10 : 0);
            outline.m_Instruments.push_back({ record[0], record[1], flags, record[4], record[3], record[2] });
        }
        // The four tables are of no interest here; each is a row count followed by two bytes per
        // row.
        for (int table = 0; table < 4; ++table)
            position += 1 + 2 * inSong.at(position);
        const int patterns = inSong.at(position++);
        for (int pattern = 0; pattern < patterns; ++pattern)
        {
            const int rows = inSong.at(position);
            outline.m_PatternRows.push_back(rows);
            // A pattern is a row count followed by four bytes per row, so 5 rows take 21 bytes.
            position += 1 + 4 * rows;
        }
        return outline;
    }

    TEST_F(SngEndToEndTest, GoatTrackerExampleSongsConvertOrStopWithTheirLimit)
    {
        const fs::path examples = "/usr/share/doc/goattracker/examples";
        // The songs are not part of the source tree, so a machine without them skips the test
        // instead of failing it.
        if (!fs::is_directory(examples))
            GTEST_SKIP() << "the goattracker package is not installed";

        // The songs that the tool cannot take, and why.
        const std::vector<std::pair<std::string, std::string>> refused = {
            { "cabrinigreen.sng", TooManyInstruments },
            { "sixpack.sng", TooManyInstruments },
            // More distinct commands than the command table has rows.
            { "ghosttrackers.sng", TooManyCommandRows },
            { "unleash.sng", TooManyCommandRows },
        };

        std::vector<fs::path> songs;
        for (const auto& entry : fs::directory_iterator(examples))
        {
            if (entry.path().extension() == ".sng")
                songs.push_back(entry.path());
        }
        // A directory is listed in no fixed order; sorting makes the failures of two runs easy to
        // compare.
        std::sort(songs.begin(), songs.end());
        ASSERT_FALSE(songs.empty());

        for (const fs::path& path : songs)
        {
            const std::string name = path.filename().string();
            const Bytes bytes = TestSupport::ReadWholeFile(path.string());
            fs::remove(m_Work.PathOf("song.qmr"));
            const TestSupport::ProgramOutcome outcome = Run(bytes);

            const auto refusal = std::find_if(refused.begin(), refused.end(), [&](const auto& inEntry) { return inEntry.first == name; });
            if (refusal != refused.end())
            {
                EXPECT_EQ(outcome.m_ExitStatus, 1) << name;
                // Only the ending is compared, because a song may give warnings before it is
                // refused.
                EXPECT_THAT(outcome.m_Errors, testing::EndsWith(refusal->second)) << name;
                EXPECT_FALSE(IsSaved()) << name;
                continue;
            }

            EXPECT_EQ(outcome.m_ExitStatus, 0) << name << ": " << outcome.m_Errors;
            EXPECT_THAT(outcome.m_Errors, Not(HasSubstr("ERROR"))) << name;
            EXPECT_THAT(outcome.m_Output, HasSubstr("  QMR commands allocated:  ")) << name;
            EXPECT_THAT(outcome.m_Output, testing::EndsWith("\nSaved \"song.qmr\" file.\n")) << name;

            const TestSupport::LoadedSong song(m_Work.PathOf("song.qmr"));
            ASSERT_TRUE(song.IsLoaded()) << name;
            const SongOutline outline = Outline(bytes);
            for (int track = 0; track < 3; ++track)
            {
                std::vector<Entry> entries = song.GetReader().OrderList(track);
                // Removing the last entry from an empty list would be undefined, so the test stops
                // first.
                ASSERT_FALSE(entries.empty()) << name;
                // The last entry is the end mark 0xff, 0x00, which the outline does not hold.
                entries.pop_back();
                EXPECT_EQ(entries, outline.m_OrderLists[track]) << name << ", track " << track;
            }
            // The song file holds the sequences up to the highest one the order lists play.
            unsigned char highest = 0;
            // All three tracks count, as a sequence is kept when any of them reaches that number
            // or a higher one.
            for (const auto& list : outline.m_OrderLists)
            {
                for (const Entry& entry : list)
                    highest = std::max(highest, entry[1]);
            }
            // Patterns that lie above the highest one played are not in the saved file and cannot
            // be compared.
            for (std::size_t pattern = 0; pattern < outline.m_PatternRows.size() && pattern <= highest; ++pattern)
            {
                // The end row is not converted, so 33 rows give 32 events. A pattern with nothing
                // but its end row still gives one, the blank row that stands for an empty
                // sequence.
                const std::size_t rows = static_cast<std::size_t>(std::max(outline.m_PatternRows[pattern] - 1, 1));
                EXPECT_EQ(song.GetReader().Sequence(static_cast<int>(pattern)).size(), rows) << name << ", pattern " << pattern;
            }
            for (std::size_t instrument = 0; instrument < outline.m_Instruments.size(); ++instrument)
            {
                const auto& expected = outline.m_Instruments[instrument];
                // Instrument numbers start at 1, because row 0 of the table is reserved.
                EXPECT_EQ(song.TableRow(0, static_cast<int>(instrument) + 1), Bytes(expected.begin(), expected.end())) << name << ", instrument " << instrument + 1;
            }
        }
    }
}
