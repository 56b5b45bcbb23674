#include <gtest/gtest.h>

#include "support/mod_builder.h"
#include "support/program_run.h"
#include "support/temp_directory.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;
    using Bytes = std::vector<unsigned char>;

    const std::string BannerTail = "Converts other source files to QMR for use by Quenmar.\n\n";
    const std::string Usage =
        "  Currently converts from: MOD, SNG\n\n"
        "Usage: QMRConverter [options] <source file> [destination file]\n\n"
        "  /l:<number>    Leave out MOD channel <number> (1-4). Default is 4.\n"
        "  /t:<number>    Halfstep transpose <number> added to MOD notes. Default is 0.\n";

    // Whether a line reads "QMRConverter by Morvath - build Mmm dd yyyy.\n", the day's first
    // digit a space or 1 to 3.
    bool IsBannerFirstLine(const std::string& inLine)
    {
        static const std::string Start = "QMRConverter by Morvath - build ";
        static const char* const Months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
        if (inLine.size() != Start.size() + 13 || inLine.compare(0, Start.size(), Start) != 0)
            return false;
        const std::string date = inLine.substr(Start.size());
        const auto digits = [&date](std::size_t inFirst, std::size_t inCount) {
            return std::all_of(date.begin() + inFirst, date.begin() + inFirst + inCount, [](char inChar) { return inChar >= '0' && inChar <= '9'; });
        };
        const bool known_month = std::any_of(std::begin(Months), std::end(Months), [&date](const char* inMonth) { return date.compare(0, 3, inMonth) == 0; });
        return known_month && date[3] == ' ' && (date[4] == ' ' || (date[4] >= '1' && date[4] <= '3')) && digits(5, 1) && date[6] == ' '
            && digits(7, 4) && date.compare(11, 2, ".\n") == 0;
    }

    // Splits the banner off the output: its first line must name a build date as "Mmm dd yyyy".
    std::string AfterBanner(const std::string& inOutput)
    {
        const std::string prefix = inOutput.substr(0, std::min<std::size_t>(inOutput.size(), 45));
        if (!IsBannerFirstLine(prefix) || inOutput.compare(45, BannerTail.size(), BannerTail) != 0)
            return "<no banner in: " + inOutput + ">";
        return inOutput.substr(45 + BannerTail.size());
    }

    Bytes SourceWith(std::size_t inSize, const std::string& inHeader, const std::string& inTag = {})
    {
        Bytes bytes(inSize, 0);
        std::copy(inHeader.begin(), inHeader.end(), bytes.begin());
        std::copy(inTag.begin(), inTag.end(), bytes.begin() + 1080);
        return bytes;
    }

    // A working directory for one run of the tool, holding the driver when the build has one.
    class ConverterRun : public testing::Test
    {
    protected:
        void SetUp() override
        {
            for (const std::string base : { QMR_SOURCE_DIR, QMR_BINARY_DIR })
            {
                const fs::path driver = base + "/drivers/qmrdriver11_00.prg";
                if (!fs::is_regular_file(driver))
                    continue;
                fs::create_directories(m_Work.PathOf("drivers"));
                fs::copy_file(driver, m_Work.PathOf("drivers/qmrdriver11_00.prg"));
                break;
            }
        }

        TestSupport::ProgramOutcome Run(const std::vector<std::string>& inArguments) const
        {
            return TestSupport::RunProgram(QMR_CONVERTER_PATH, inArguments, m_Work.GetPath());
        }

        // The entries of the working directory other than the driver.
        std::vector<std::string> Files() const
        {
            std::vector<std::string> names = m_Work.ListNames();
            names.erase(std::remove(names.begin(), names.end(), "drivers"), names.end());
            return names;
        }

        TestSupport::TempDirectory m_Work;
    };

    struct UsageCase
    {
        std::vector<std::string> m_Arguments;
        int m_ExitStatus;
    };

    void PrintTo(const UsageCase& inCase, std::ostream* inStream)
    {
        for (const std::string& argument : inCase.m_Arguments)
            *inStream << "[" << argument << "]";
    }

    class UsageTest : public ConverterRun, public testing::WithParamInterface<UsageCase>
    {
    };

    // The usage text alone, with nothing read or written: status 0 when it was all that was
    // asked for, 2 when the command line was at fault.
    TEST_P(UsageTest, PrintsBannerAndUsageOnly)
    {
        m_Work.WriteFile("song.mod", SourceWith(1084, "", "M.K."));
        const TestSupport::ProgramOutcome outcome = Run(GetParam().m_Arguments);
        EXPECT_EQ(AfterBanner(outcome.m_Output), Usage);
        EXPECT_EQ(outcome.m_Errors, "");
        EXPECT_EQ(outcome.m_ExitStatus, GetParam().m_ExitStatus);
        EXPECT_EQ(Files(), std::vector<std::string> { "song.mod" });
    }

    INSTANTIATE_TEST_SUITE_P(CommandLines, UsageTest,
        testing::Values(
            UsageCase { {}, 0 },
            UsageCase { { "/l:2" }, 2 },
            UsageCase { { "/x" }, 2 },
            UsageCase { { "--", "/t:7" }, 2 },
            UsageCase { { "/home" }, 2 },
            UsageCase { { "-" }, 2 },
            UsageCase { { "-", "song.mod" }, 2 },
            UsageCase { { "/l:5", "song.mod" }, 2 },
            UsageCase { { "song.mod", "/l4x" }, 2 },
            UsageCase { { "/t:abc", "song.mod" }, 2 },
            UsageCase { { "/t:-1", "song.mod" }, 2 },
            UsageCase { { "/t:999", "song.mod" }, 2 },
            UsageCase { { "/t:1234", "song.mod" }, 2 }));

    struct FailureCase
    {
        const char* m_Name;
        std::vector<std::string> m_Arguments;
        std::string m_Errors;
    };

    void PrintTo(const FailureCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    // Sources in the working directory: song.mod (a MOD), tune.sng (a song), old.sng (an older
    // song format), empty.mod (no bytes), folder.mod (a directory), link.qmr (a hard link to
    // song.mod) and tune.qmr (a MOD under a song file's name).
    class FailureTest : public ConverterRun, public testing::WithParamInterface<FailureCase>
    {
    protected:
        void SetUp() override
        {
            ConverterRun::SetUp();
            m_Work.WriteFile("song.mod", SourceWith(1084, "", "M.K."));
            m_Work.WriteFile("tune.sng", SourceWith(1084, "GTS5"));
            m_Work.WriteFile("old.sng", SourceWith(1084, "GTS2"));
            m_Work.WriteFile("empty.mod", Bytes());
            m_Work.WriteFile("tune.qmr", SourceWith(1084, "", "FLT4"));
            fs::create_directory(m_Work.PathOf("folder.mod"));
            fs::create_hard_link(m_Work.PathOf("song.mod"), m_Work.PathOf("link.qmr"));
        }
    };

    // One message on standard error, status 1, and no file written or changed.
    TEST_P(FailureTest, ReportsOneErrorAndWritesNothing)
    {
        const std::vector<std::string> before = Files();
        const TestSupport::ProgramOutcome outcome = Run(GetParam().m_Arguments);
        EXPECT_EQ(AfterBanner(outcome.m_Output), "");
        EXPECT_EQ(outcome.m_Errors, GetParam().m_Errors);
        EXPECT_EQ(outcome.m_ExitStatus, 1);
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Work.PathOf("tune.qmr")), SourceWith(1084, "", "FLT4"));
    }

    INSTANTIATE_TEST_SUITE_P(Runs, FailureTest,
        testing::Values(
            FailureCase { "MissingSource", { "nothing.mod" }, "ERROR: Could not load \"nothing.mod\" file.\n" },
            FailureCase { "DirectorySource", { "folder.mod", "out.qmr" }, "ERROR: Could not load \"folder.mod\" file.\n" },
            FailureCase { "OlderSongFormat", { "old.sng" }, "ERROR: Unidentified source file format.\n" },
            FailureCase { "EmptySource", { "empty.mod" }, "ERROR: Unidentified source file format.\n" },
            FailureCase { "SourceNamedLikeItsSongFile", { "tune.qmr" }, "ERROR: The destination file \"tune.qmr\" is the source file.\n" },
            FailureCase { "DestinationThroughAnotherPath", { "/t:3", "tune.qmr", "./tune.x" }, "ERROR: The destination file \"./tune.qmr\" is the source file.\n" },
            FailureCase { "DestinationIsAHardLink", { "song.mod", "link.mod" }, "ERROR: The destination file \"link.qmr\" is the source file.\n" },
            FailureCase { "MissingSourceNamedLikeItsSongFile", { "gone.qmr" }, "ERROR: The destination file \"gone.qmr\" is the source file.\n" }),
        [](const testing::TestParamInfo<FailureCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    TEST_F(ConverterRun, AbsoluteSourceThatIsItsOwnSongFileIsRefused)
    {
        const std::string source = m_Work.WriteFile("tune.qmr", SourceWith(1084, "GTS5"));
        const TestSupport::ProgramOutcome outcome = Run({ source });
        EXPECT_EQ(outcome.m_Errors, "ERROR: The destination file \"" + source + "\" is the source file.\n");
        EXPECT_EQ(outcome.m_ExitStatus, 1);
    }

    TEST_F(ConverterRun, UnreadableWorkingDirectoryIsReported)
    {
        const std::string gone = m_Work.PathOf("gone");
        fs::create_directory(gone);
        TestSupport::ProgramOutcome outcome;
        {
            const TestSupport::CurrentDirectoryChange inGone(gone);
            fs::remove(gone);
            outcome = TestSupport::RunProgram(QMR_CONVERTER_PATH, { "song.mod" });
        }

        EXPECT_EQ(AfterBanner(outcome.m_Output), "");
        EXPECT_EQ(outcome.m_Errors, "ERROR: Could not read the working directory: No such file or directory.\n");
        EXPECT_EQ(outcome.m_ExitStatus, 1);
    }

    struct DetectionCase
    {
        const char* m_Name;
        Bytes m_Source;
        std::vector<std::string> m_Options;
        std::string m_Line;
    };

    void PrintTo(const DetectionCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class DetectionTest : public ConverterRun, public testing::WithParamInterface<DetectionCase>
    {
    };

    // The format line comes right after the banner and is followed by an empty line, for
    // relative and absolute source names alike.
    TEST_P(DetectionTest, ReportsTheFormatAndAnEmptyLine)
    {
        const DetectionCase& testCase = GetParam();
        const std::string source = m_Work.WriteFile("input.bin", testCase.m_Source);
        for (const std::string& name : { std::string("input.bin"), source })
        {
            std::vector<std::string> arguments = testCase.m_Options;
            arguments.push_back(name);
            const TestSupport::ProgramOutcome outcome = Run(arguments);
            EXPECT_EQ(AfterBanner(outcome.m_Output).substr(0, testCase.m_Line.size() + 1), testCase.m_Line + "\n") << name;
            EXPECT_EQ(outcome.m_Errors.find("ERROR: Unidentified"), std::string::npos) << name;
            EXPECT_EQ(outcome.m_Errors.find("ERROR: Could not load"), std::string::npos) << name;
        }
    }

    INSTANTIATE_TEST_SUITE_P(Sources, DetectionTest,
        testing::Values(
            DetectionCase { "ModMK", SourceWith(1084, "", "M.K."), {}, "  MOD format detected.\n" },
            DetectionCase { "ModFltWithOptions", SourceWith(1084, "", "FLT8"), { "/l:2", "-t:12" }, "  MOD format detected.\n" },
            DetectionCase { "SongHeaderAndModTag", SourceWith(1084, "GTS4", "M.K."), {}, "  MOD format detected.\n" },
            DetectionCase { "Song", SourceWith(100, "GTS5"), {}, "  SNG format from GoatTracker 2 detected.\n" },
            DetectionCase { "SongWithOptions", SourceWith(1084, "GTS3", "4CHN"), { "/l:1", "/t:+7" }, "  SNG format from GoatTracker 2 detected.\n" }),
        [](const testing::TestParamInfo<DetectionCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    bool EndsWith(const std::string& inText, const std::string& inEnd)
    {
        return inText.size() >= inEnd.size() && inText.compare(inText.size() - inEnd.size(), inEnd.size(), inEnd) == 0;
    }

    const std::string ShippedDriver = std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg";

    // A small module that converts: one note on the first channel.
    Bytes SmallModule()
    {
        return TestSupport::ModBuilder().SetNote(0, 0, 0, 13, 1).Build();
    }

    struct DestinationCase
    {
        std::vector<std::string> m_Arguments;
        std::string m_Written;  // the name reported and written, relative to the working directory
    };

    void PrintTo(const DestinationCase& inCase, std::ostream* inStream)
    {
        for (const std::string& argument : inCase.m_Arguments)
            *inStream << "[" << argument << "]";
    }

    // The sources song.mod, tune (no extension), dir.old/tune and, one level up, songs/tune
    // are the same small module.
    class DestinationTest : public ConverterRun, public testing::WithParamInterface<DestinationCase>
    {
    protected:
        void SetUp() override
        {
            ConverterRun::SetUp();
            for (const char* name : { "song.mod", "tune", "dir.old/tune", "sub/songs/tune" })
                m_Work.WriteFile(name, SmallModule());
        }
    };

    TEST_P(DestinationTest, SavesUnderTheDerivedName)
    {
        const DestinationCase& testCase = GetParam();
        const std::string workingDirectory = m_Work.PathOf("sub/work");
        fs::create_directories(workingDirectory);
        std::vector<std::string> arguments;
        for (const std::string& argument : testCase.m_Arguments)
            arguments.push_back(argument[0] == '@' ? m_Work.PathOf(argument.substr(1)) : argument);
        const std::string written = testCase.m_Written[0] == '@' ? m_Work.PathOf(testCase.m_Written.substr(1)) : testCase.m_Written;

        const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram(QMR_CONVERTER_PATH, arguments, workingDirectory);
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        EXPECT_TRUE(EndsWith(outcome.m_Output, "\nSaved \"" + written + "\" file.\n")) << outcome.m_Output;

        const fs::path file = fs::path(workingDirectory) / written;
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        const Bytes song = TestSupport::ReadWholeFile(file.string());
        const Bytes driver = TestSupport::ReadWholeFile(ShippedDriver);
        ASSERT_GT(song.size(), 2u);
        ASSERT_GT(driver.size(), 2u);
        EXPECT_EQ(Bytes(song.begin(), song.begin() + 2), Bytes(driver.begin(), driver.begin() + 2));

        // Nothing else is left in the working directory, no temporary file in particular.
        std::vector<std::string> expected;
        if (file.lexically_normal().parent_path() == fs::path(workingDirectory))
            expected.push_back(file.filename().string());
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(workingDirectory))
            found.push_back(entry.path().filename().string());
        EXPECT_EQ(found, expected);
    }

    INSTANTIATE_TEST_SUITE_P(CommandLines, DestinationTest,
        testing::Values(
            DestinationCase { { "../../song.mod" }, "../../song.qmr" },
            DestinationCase { { "../../song.mod", "out.prg" }, "out.qmr" },
            DestinationCase { { "../../song.mod", "out" }, "out.qmr" },
            DestinationCase { { "../../song.mod", "a.x", "b.y" }, "b.qmr" },
            DestinationCase { { "/l:2", "-t:12", "../../song.mod", "/x", "c.qmr" }, "c.qmr" },
            DestinationCase { { "../../tune" }, "../..qmr" },
            DestinationCase { { "../songs/tune" }, "..qmr" },
            DestinationCase { { "@tune" }, "@tune.qmr" },
            DestinationCase { { "@dir.old/tune" }, "@dir.qmr" },
            DestinationCase { { "@song.mod", "@sub/out.qmr" }, "@sub/out.qmr" }));

    TEST_F(ConverterRun, SongFileThatCannotBeSavedIsReportedAndLeavesNothingBehind)
    {
        m_Work.WriteFile("song.mod", SmallModule());
        fs::create_directory(m_Work.PathOf("taken.qmr"));
        for (const std::string destination : { "missing/out.qmr", "taken.qmr" })
        {
            const TestSupport::ProgramOutcome outcome = Run({ "song.mod", destination });
            EXPECT_EQ(outcome.m_ExitStatus, 1) << destination;
            EXPECT_TRUE(EndsWith(outcome.m_Errors, "\nERROR: Could not save \"" + destination + "\" file.\n")) << outcome.m_Errors;
            EXPECT_EQ(outcome.m_Output.find("Saved"), std::string::npos) << destination;
            EXPECT_EQ(Files(), (std::vector<std::string> { "song.mod", "taken.qmr" })) << destination;
            EXPECT_TRUE(fs::is_empty(m_Work.PathOf("taken.qmr"))) << destination;
        }
    }

    TEST_F(ConverterRun, SavingAgainReplacesTheSongFile)
    {
        m_Work.WriteFile("song.mod", SmallModule());
        const std::string song = m_Work.WriteFile("song.qmr", std::string(100000, 'x'));
        ASSERT_EQ(Run({ "song.mod" }).m_ExitStatus, 0);
        const Bytes first = TestSupport::ReadWholeFile(song);
        ASSERT_EQ(Run({ "song.mod" }).m_ExitStatus, 0);
        EXPECT_EQ(TestSupport::ReadWholeFile(song), first);
        EXPECT_LT(first.size(), 100000u);
        EXPECT_EQ(Files(), (std::vector<std::string> { "song.mod", "song.qmr" }));
    }

    struct DriverPlacementCase
    {
        const char* m_Name;
        std::vector<std::pair<std::string, bool>> m_Drivers;  // directory below the root, whether usable
        bool m_Loads;
    };

    void PrintTo(const DriverPlacementCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    // The tool copied into <root>/bin and started in <root>/work, with drivers placed below
    // <root>: the working directory counts first, then bin, then share/qmrconverter.
    class InstalledToolTest : public testing::TestWithParam<DriverPlacementCase>
    {
    };

    TEST_P(InstalledToolTest, FindsTheFirstDriverInOrderOfPrecedence)
    {
        TestSupport::TempDirectory root;
        fs::create_directories(root.PathOf("bin"));
        fs::copy_file(QMR_CONVERTER_PATH, root.PathOf("bin/QMRConverter"));
        root.WriteFile("work/song.mod", SmallModule());
        for (const auto& [directory, usable] : GetParam().m_Drivers)
            root.WriteFile(directory + "/drivers/qmrdriver11_00.prg", usable ? TestSupport::ReadWholeFile(ShippedDriver) : Bytes { 0x00, 0x10 });

        const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram(root.PathOf("bin/QMRConverter"), { "song.mod" }, root.PathOf("work"));
        if (GetParam().m_Loads)
        {
            EXPECT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
            EXPECT_TRUE(fs::is_regular_file(root.PathOf("work/song.qmr")));
            return;
        }
        // A driver that is found but unusable is named by the first line alone; when there is
        // none, the places searched follow, in order.
        std::string errors = "ERROR: Driver failed to load.\n";
        if (GetParam().m_Drivers.empty())
        {
            errors += "The driver file was looked for in these places:\n";
            for (const char* place : { "work/drivers", "bin/drivers", "share/qmrconverter/drivers" })
                errors += "  " + root.PathOf(place) + "/qmrdriver11_00.prg\n";
        }
        EXPECT_EQ(AfterBanner(outcome.m_Output), "");
        EXPECT_EQ(outcome.m_Errors, errors);
        EXPECT_EQ(outcome.m_ExitStatus, 1);
        EXPECT_FALSE(fs::exists(root.PathOf("work/song.qmr")));
    }

    INSTANTIATE_TEST_SUITE_P(Placements, InstalledToolTest,
        testing::Values(
            DriverPlacementCase { "SharedDataDirectory", { { "share/qmrconverter", true } }, true },
            DriverPlacementCase { "BesideTheExecutableBeforeShared", { { "bin", true }, { "share/qmrconverter", false } }, true },
            DriverPlacementCase { "WorkingDirectoryFirst", { { "work", false }, { "bin", true } }, false },
            DriverPlacementCase { "Nowhere", {}, false }),
        [](const testing::TestParamInfo<DriverPlacementCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    // Both options shape a MOD conversion; a GoatTracker 2 song takes neither (its converter
    // is handed the transposition and leaves it unused).
    TEST_F(ConverterRun, OptionsReachTheConverterOfTheirFormat)
    {
        const auto convert = [this](const std::string& inExample, const std::string& inOption) {
            const std::string source = std::string(QMR_SOURCE_DIR) + "/examples/" + inExample;
            const std::string destination = m_Work.PathOf(inExample + inOption.substr(1, 1) + inOption.substr(3) + ".qmr");
            const TestSupport::ProgramOutcome outcome = Run({ inOption, source, destination });
            EXPECT_EQ(outcome.m_ExitStatus, 0) << inExample << " " << inOption << ": " << outcome.m_Errors;
            return TestSupport::ReadWholeFile(destination);
        };

        const Bytes song = convert("demo.sng", "/l:4");
        ASSERT_FALSE(song.empty());
        EXPECT_EQ(convert("demo.sng", "/l:1"), song);
        EXPECT_EQ(convert("demo.sng", "/t:12"), song);

        const Bytes module = convert("demo.mod", "/l:4");
        ASSERT_FALSE(module.empty());
        EXPECT_NE(convert("demo.mod", "/l:1"), module);
        EXPECT_NE(convert("demo.mod", "/t:12"), module);
    }
}
