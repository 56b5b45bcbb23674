/*
 * Starts the converter as a separate process and checks what its user would see: standard output
 * after the banner, standard error, the exit status and the files left behind. Status 0 stands for
 * success, 1 for a conversion or a stream that failed, 2 for a command line that gives nothing to
 * convert or is at fault. A test first writes its sources into the work folder, then runs the
 * tool, then compares whole messages, so a changed wording in the tool has to be changed here too.
 * Most groups are tables of cases with one shared test body; a few tests call the shell to set up
 * limits or redirections that the tool inherits.
 */
#include <gtest/gtest.h>

#include "support/converter_run.h"
#include "support/mod_builder.h"
#include "support/program_run.h"
#include "support/temp_directory.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;
    using Bytes = std::vector<unsigned char>;
    using TestSupport::AfterBanner;
    using TestSupport::ConverterRun;
    using TestSupport::EndsWith;
    using TestSupport::ShippedDriver;
    using TestSupport::SmallModule;

    // Compared as a whole with everything printed after the banner, so spacing, line breaks and
    // the defaults named here must match the tool's text character for character.
    const std::string Usage =
        "  Currently converts from: MOD, SNG\n\n"
        "Usage: QMRConverter [options] <source file> [destination file]\n"
        "       QMRConverter [options] <source file>... <destination folder>\n\n"
        "  /l:<number>    Leave out MOD channel <number> (1-4). Default is 4.\n"
        "  /t:<number>    Halfstep transpose <number> added to MOD notes. Default is 0.\n"
        "  /x             Extended conversion: keep every tempo change; follow the jumps and loops of a MOD.\n"
        "  --             Take every later argument as a file name.\n"
        "  -h, --help     Print this text.\n"
        "  -V, --version  Print the version.\n";

    // Builds the least that format detection needs: zeros, with inHeader at the start and inTag at
    // offset 1080, where a MOD file keeps its four-character tag. That makes 1084 bytes (1080 + 4)
    // the smallest source with a tag. The copies do not check bounds, so inSize must have room for
    // what is passed in.
    Bytes SourceWith(std::size_t inSize, const std::string& inHeader, const std::string& inTag = {})
    {
        Bytes bytes(inSize, 0);
        std::copy(inHeader.begin(), inHeader.end(), bytes.begin());
        std::copy(inTag.begin(), inTag.end(), bytes.begin() + 1080);
        return bytes;
    }

    struct UsageCase
    {
        std::vector<std::string> m_Arguments;
        int m_ExitStatus;
        // The empty default lets a case that expects a silent standard error leave the text out,
        // as { { "--help" }, 0 } does.
        std::string m_Errors = {};
    };

    // GoogleTest finds this function through the namespace of its argument, so it has to stay
    // beside UsageCase; without it a failing case would be shown as raw bytes. The brackets keep
    // the borders between arguments visible: "-h" and "song.mod" print as [-h][song.mod], and a
    // case without arguments prints nothing.
    void PrintTo(const UsageCase& inCase, std::ostream* inStream)
    {
        for (const std::string& argument : inCase.m_Arguments)
            *inStream << "[" << argument << "]";
    }

    class UsageTest : public ConverterRun, public testing::WithParamInterface<UsageCase>
    {
    };

    // The usage text alone, with nothing read or written: status 0 when it was all that was
    // asked for, 2 when the command line was at fault, which standard error then explains.
    TEST_P(UsageTest, PrintsBannerAndUsageOnly)
    {
        // The source exists and carries a valid tag, so when a case that names it ends without a
        // song file, the command line is the reason and not a missing or unknown source.
        m_Work.WriteFile("song.mod", SourceWith(1084, "", "M.K."));
        const TestSupport::ProgramOutcome outcome = Run(GetParam().m_Arguments);
        EXPECT_EQ(AfterBanner(outcome.m_Output), Usage);
        EXPECT_EQ(outcome.m_Errors, GetParam().m_Errors);
        EXPECT_EQ(outcome.m_ExitStatus, GetParam().m_ExitStatus);
        EXPECT_EQ(Files(), std::vector<std::string> { "song.mod" });
    }

    const std::string ChannelError = "ERROR: /l takes a channel number from 1 to 4.\n";
    const std::string HalfStepError = "ERROR: /t takes a number of half steps from 0 to 128.\n";

    // The cases fix several rules of the parser. Help wins wherever it stands, also after a source
    // name. Options alone, or "--" alone, leave no source and give status 2. Letters are matched
    // by case, so "-v" and "/L:2" are unknown options, which are warned about and skipped. An
    // argument such as "/l4x" counts as a malformed /l and not as an unknown option. Of three
    // names the last must be a folder, and "b.y" is none.
    INSTANTIATE_TEST_SUITE_P(CommandLines, UsageTest,
        testing::Values(
            UsageCase { {}, 0 },
            UsageCase { { "--help" }, 0 },
            UsageCase { { "-h", "song.mod" }, 0 },
            UsageCase { { "song.mod", "/?" }, 0 },
            UsageCase { { "/l:2" }, 2 },
            UsageCase { { "/x" }, 2 },
            UsageCase { { "--" }, 2 },
            UsageCase { { "/qmr-no-such-entry" }, 2, "WARNING: Unknown option \"/qmr-no-such-entry\" ignored.\n" },
            UsageCase { { "-v", "/L:2" }, 2, "WARNING: Unknown option \"-v\" ignored.\nWARNING: Unknown option \"/L:2\" ignored.\n" },
            UsageCase { { "-" }, 2, "ERROR: \"-\" alone is no option.\n" },
            UsageCase { { "-", "song.mod" }, 2, "ERROR: \"-\" alone is no option.\n" },
            UsageCase { { "/l:5", "song.mod" }, 2, ChannelError },
            UsageCase { { "song.mod", "/l4x" }, 2, ChannelError },
            UsageCase { { "/t:abc", "song.mod" }, 2, HalfStepError },
            UsageCase { { "/t:-1", "song.mod" }, 2, HalfStepError },
            UsageCase { { "/t:999", "song.mod" }, 2, HalfStepError },
            UsageCase { { "/t:1234", "song.mod" }, 2, HalfStepError },
            UsageCase { { "song.mod", "a.x", "b.y" }, 2, "ERROR: Several source files need a destination folder as the last name.\n" }));

    // The version alone, in the form "QMRConverter <version>", without the banner.
    TEST_F(ConverterRun, PrintsTheVersion)
    {
        for (const std::string option : { "--version", "-V" })
        {
            // This test writes no song.mod, so status 0 also shows that the tool answers the
            // version request without trying to load the name that follows it.
            const TestSupport::ProgramOutcome outcome = Run({ option, "song.mod" });
            // QMR_VERSION must be defined as a string literal, because it is joined to its
            // neighbours at compile time.
            EXPECT_EQ(outcome.m_Output, "QMRConverter " QMR_VERSION "\n") << option;
            EXPECT_EQ(outcome.m_Errors, "") << option;
            EXPECT_EQ(outcome.m_ExitStatus, 0) << option;
        }
    }

    struct FailureCase
    {
        // Also becomes the last part of the test's name through the lambda given to the
        // instantiation. GoogleTest accepts letters, digits and underscores there and needs the
        // names of one instantiation to differ.
        const char* m_Name;
        std::vector<std::string> m_Arguments;
        std::string m_Errors;
    };

    void PrintTo(const FailureCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    // Sources in the working directory: song.mod (a MOD), tune.sng (a song), old.sng (an older
    // song format), empty.mod (no bytes), flt8.mod (an 8-channel MOD), tune.xm (an XM module), folder.mod (a directory), link.qmr (a hard link to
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
            m_Work.WriteFile("flt8.mod", SourceWith(2000, "", "FLT8"));
            m_Work.WriteFile("tune.xm", SourceWith(1084, "Extended Module: tune"));
            m_Work.WriteFile("tune.qmr", SourceWith(1084, "", "FLT4"));
            fs::create_directory(m_Work.PathOf("folder.mod"));
            // A hard link needs an existing target, so song.mod has to be written before this.
            // Both names then lead to the same file although no comparison of paths could show it;
            // the case "DestinationIsAHardLink" depends on that.
            fs::create_hard_link(m_Work.PathOf("song.mod"), m_Work.PathOf("link.qmr"));
        }
    };

    // One message on standard error, status 1, and no file written or changed.
    TEST_P(FailureTest, ReportsOneErrorAndWritesNothing)
    {
        // Taken after SetUp has placed the sources, so the comparison below covers them as well as
        // anything the run might add.
        const std::vector<std::string> before = Files();
        const TestSupport::ProgramOutcome outcome = Run(GetParam().m_Arguments);
        EXPECT_EQ(AfterBanner(outcome.m_Output), "");
        EXPECT_EQ(outcome.m_Errors, GetParam().m_Errors);
        EXPECT_EQ(outcome.m_ExitStatus, 1);
        EXPECT_EQ(Files(), before);
        // The list of names would look the same after an overwrite. Two cases have tune.qmr as
        // source and destination at once, so its bytes are compared with what SetUp wrote.
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Work.PathOf("tune.qmr")), SourceWith(1084, "", "FLT4"));
    }

    // A destination gets the extension .qmr before it is compared with the source: "./tune.x"
    // becomes "./tune.qmr", which is the source tune.qmr by another path, and the message quotes
    // the derived name. "MissingSourceNamedLikeItsSongFile" fixes the order of the checks:
    // gone.qmr does not exist, yet the clash of names is reported and not a failed load. The two
    // modules that are recognised but not supported add a second line that says what they are.
    INSTANTIATE_TEST_SUITE_P(Runs, FailureTest,
        testing::Values(
            FailureCase { "MissingSource", { "nothing.mod" }, "ERROR: Could not load \"nothing.mod\" file.\n" },
            FailureCase { "DirectorySource", { "folder.mod", "out.qmr" }, "ERROR: Could not load \"folder.mod\" file.\n" },
            FailureCase { "OlderSongFormat", { "old.sng" }, "ERROR: Unidentified source file format.\n" },
            FailureCase { "EmptySource", { "empty.mod" }, "ERROR: Unidentified source file format.\n" },
            FailureCase { "EightChannelModule", { "flt8.mod" },
                "ERROR: Unidentified source file format.\nThe file is an 8-channel MOD module (FLT8); only 4-channel modules convert.\n" },
            FailureCase { "XmModule", { "tune.xm" },
                "ERROR: Unidentified source file format.\nThe file is an XM module (Extended Module); only 4-channel MOD modules and GoatTracker 2 songs convert.\n" },
            FailureCase { "SourceNamedLikeItsSongFile", { "tune.qmr" }, "ERROR: The destination file \"tune.qmr\" is the source file.\n" },
            FailureCase { "DestinationThroughAnotherPath", { "/t:3", "tune.qmr", "./tune.x" }, "ERROR: The destination file \"./tune.qmr\" is the source file.\n" },
            FailureCase { "DestinationIsAHardLink", { "song.mod", "link.mod" }, "ERROR: The destination file \"link.qmr\" is the source file.\n" },
            FailureCase { "MissingSourceNamedLikeItsSongFile", { "gone.qmr" }, "ERROR: The destination file \"gone.qmr\" is the source file.\n" }),
        [](const testing::TestParamInfo<FailureCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    // A song file the tool wrote, given to it again, is recognised as such, also when it is
    // given alone ("QMRConverter song.qmr", the likeliest way), where its song file would be itself.
    TEST_F(ConverterRun, SongFileAsSourceIsNamed)
    {
        const std::string hint = "The file is a song file of this tool already (a .qmr file); it needs no conversion.\n";
        m_Work.WriteFile("song.mod", SmallModule());
        // The song file comes from a real conversion and not from made-up bytes, so the hint is
        // tested against what the tool itself writes.
        ASSERT_EQ(Run({ "song.mod" }).m_ExitStatus, 0);
        // With the destination "again" the source gets as far as format detection, which fails.
        // Given alone, song.qmr would be its own destination, and that error comes instead. The
        // hint follows in both cases.
        const std::pair<std::vector<std::string>, std::string> cases[] = {
            { { "song.qmr", "again" }, "ERROR: Unidentified source file format.\n" + hint },
            { { "song.qmr" }, "ERROR: The destination file \"song.qmr\" is the source file.\n" + hint },
        };
        for (const auto& [arguments, errors] : cases)
        {
            const TestSupport::ProgramOutcome outcome = Run(arguments);
            EXPECT_EQ(outcome.m_Errors, errors);
            EXPECT_EQ(outcome.m_ExitStatus, 1);
            EXPECT_EQ(Files(), (std::vector<std::string> { "song.mod", "song.qmr" }));
        }
    }

    TEST_F(ConverterRun, AbsoluteSourceThatIsItsOwnSongFileIsRefused)
    {
        // The content starts like a GoatTracker song, so the refusal rests on the name alone, and
        // no hint about a finished song file may follow. The message has to quote the absolute
        // path as it was given.
        const std::string source = m_Work.WriteFile("tune.qmr", SourceWith(1084, "GTS5"));
        const TestSupport::ProgramOutcome outcome = Run({ source });
        EXPECT_EQ(outcome.m_Errors, "ERROR: The destination file \"" + source + "\" is the source file.\n");
        EXPECT_EQ(outcome.m_ExitStatus, 1);
    }

    TEST_F(ConverterRun, UnreadableWorkingDirectoryIsReported)
    {
        const std::string gone = m_Work.PathOf("gone");
        fs::create_directory(gone);
        // Declared outside the block because the checks come after the scope of inGone has ended.
        TestSupport::ProgramOutcome outcome;
        {
            const TestSupport::CurrentDirectoryChange inGone(gone);
            // An empty folder can be removed while a process still stands in it. The tool, started
            // next without a folder of its own, inherits this working directory, and asking the
            // system for its path fails with "No such file or directory".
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
            // m_Line already ends its own line, so the further "\n" is the empty line that must
            // follow. For "  MOD format detected.\n" that makes 23 + 1 = 24 characters to compare.
            // The exit status stays unchecked, since a source made of a tag and zeros is here to
            // be recognised, whatever comes of its conversion.
            EXPECT_EQ(AfterBanner(outcome.m_Output).substr(0, testCase.m_Line.size() + 1), testCase.m_Line + "\n") << name;
            EXPECT_EQ(outcome.m_Errors.find("ERROR: Unidentified"), std::string::npos) << name;
            EXPECT_EQ(outcome.m_Errors.find("ERROR: Could not load"), std::string::npos) << name;
        }
    }

    // "SongHeaderAndModTag" fits both formats, and the MOD tag wins over the song header. In
    // "SongWithOptions" the text at 1080 is "4CHN", which does not count as a MOD tag, so the
    // header decides. "Song" has 100 bytes and ends long before offset 1080: the header is enough
    // for a song.
    INSTANTIATE_TEST_SUITE_P(Sources, DetectionTest,
        testing::Values(
            DetectionCase { "ModMK", SourceWith(1084, "", "M.K."), {}, "  MOD format detected.\n" },
            DetectionCase { "ModFltWithOptions", SourceWith(1084, "", "FLT4"), { "/l:2", "-t:12" }, "  MOD format detected.\n" },
            DetectionCase { "SongHeaderAndModTag", SourceWith(1084, "GTS4", "M.K."), {}, "  MOD format detected.\n" },
            DetectionCase { "Song", SourceWith(100, "GTS5"), {}, "  SNG format from GoatTracker 2 detected.\n" },
            DetectionCase { "SongWithOptions", SourceWith(1084, "GTS3", "4CHN"), { "/l:1", "/t:+7" }, "  SNG format from GoatTracker 2 detected.\n" }),
        [](const testing::TestParamInfo<DetectionCase>& inInfo) { return std::string(inInfo.param.m_Name); });

    struct DestinationCase
    {
        // A leading "@" stands for the work folder's path and is replaced before the run, since
        // that path is not known when the table is written. m_Written follows the same convention.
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
            // The dot in dir.old is there on purpose: a rule that looked for the extension in the
            // whole path would turn "dir.old/tune" into "dir.qmr".
            for (const char* name : { "song.mod", "tune", "dir.old/tune", "sub/songs/tune" })
                m_Work.WriteFile(name, SmallModule());
        }
    };

    TEST_P(DestinationTest, SavesUnderTheDerivedName)
    {
        const DestinationCase& testCase = GetParam();
        // The tool runs two levels below the sources, so "../../song.mod" reaches the work folder
        // and "../songs/tune" the neighbouring folder. The working directory itself starts out
        // empty, which the check at the end relies on.
        const std::string workingDirectory = m_Work.PathOf("sub/work");
        fs::create_directories(workingDirectory);
        std::vector<std::string> arguments;
        // For example "@dir.old/tune" becomes the path of dir.old/tune inside the work folder,
        // while "../songs/" is passed on as it stands.
        for (const std::string& argument : testCase.m_Arguments)
            arguments.push_back(argument[0] == '@' ? m_Work.PathOf(argument.substr(1)) : argument);
        const std::string written = testCase.m_Written[0] == '@' ? m_Work.PathOf(testCase.m_Written.substr(1)) : testCase.m_Written;

        const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram(QMR_CONVERTER_PATH, arguments, workingDirectory);
        ASSERT_EQ(outcome.m_ExitStatus, 0) << outcome.m_Errors;
        EXPECT_TRUE(EndsWith(outcome.m_Output, "\nSaved \"" + written + "\" file.\n")) << outcome.m_Output;

        // Joining paths with "/" drops the left side when the right one is absolute, so this one
        // expression serves the "@" cases and the relative ones.
        const fs::path file = fs::path(workingDirectory) / written;
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        const Bytes song = TestSupport::ReadWholeFile(file.string());
        const Bytes driver = TestSupport::ReadWholeFile(ShippedDriver);
        ASSERT_GT(song.size(), 2u);
        ASSERT_GT(driver.size(), 2u);
        // A C64 program file begins with its two-byte load address. The song file has to start
        // with the same two bytes as the driver; the sizes are asserted first because the ranges
        // read two bytes from each.
        EXPECT_EQ(Bytes(song.begin(), song.begin() + 2), Bytes(driver.begin(), driver.begin() + 2));

        // Nothing else is left in the working directory, no temporary file in particular.
        std::vector<std::string> expected;
        // The path has to be normalised before its parent is taken. "./song.qmr" then lies in the
        // working directory and is expected there, whereas "../../song.qmr" leads out of it and
        // leaves the expected list empty.
        if (file.lexically_normal().parent_path() == fs::path(workingDirectory))
            expected.push_back(file.filename().string());
        std::vector<std::string> found;
        // The iterator gives entries in no fixed order. That does no harm here, as the expected
        // list never has more than one name.
        for (const fs::directory_entry& entry : fs::directory_iterator(workingDirectory))
            found.push_back(entry.path().filename().string());
        EXPECT_EQ(found, expected);
    }

    // The extension rule applies to the last path element; an existing folder, or a name
    // ending with "/", receives the song file under the source's own name.
    INSTANTIATE_TEST_SUITE_P(CommandLines, DestinationTest,
        testing::Values(
            DestinationCase { { "../../song.mod" }, "../../song.qmr" },
            DestinationCase { { "../../song.mod", "out.prg" }, "out.qmr" },
            DestinationCase { { "../../song.mod", "out" }, "out.qmr" },
            DestinationCase { { "/l:2", "-t:12", "../../song.mod", "/x", "c.qmr" }, "c.qmr" },
            DestinationCase { { "../../tune" }, "../../tune.qmr" },
            DestinationCase { { "../songs/tune" }, "../songs/tune.qmr" },
            DestinationCase { { "@tune" }, "@tune.qmr" },
            DestinationCase { { "@dir.old/tune" }, "@dir.old/tune.qmr" },
            DestinationCase { { "@song.mod", "@sub/out.qmr" }, "@sub/out.qmr" },
            DestinationCase { { "../../song.mod", "." }, "./song.qmr" },
            DestinationCase { { "../../dir.old/tune", "./" }, "./tune.qmr" },
            DestinationCase { { "@song.mod", "@dir.old" }, "@dir.old/song.qmr" },
            DestinationCase { { "@dir.old/tune", "../songs/" }, "../songs/tune.qmr" },
            DestinationCase { { "--", "@dir.old/tune", "@sub" }, "@sub/tune.qmr" }));

    struct SaveFailureCase
    {
        std::vector<std::string> m_Arguments;
        std::string m_Destination;
        std::string m_Reason;   // the system's text for the errno of the failed step
    };

    // The failed save names the file and, on the next line, the system's reason; nothing is
    // written or changed. taken.qmr is a folder, plain.txt a file.
    TEST_F(ConverterRun, SongFileThatCannotBeSavedIsReportedWithItsReasonAndLeavesNothingBehind)
    {
        m_Work.WriteFile("song.mod", SmallModule());
        m_Work.WriteFile("plain.txt", std::string("text"));
        fs::create_directory(m_Work.PathOf("taken.qmr"));
        // The reasons come from different steps of the path. "missing/out.qmr" lacks its folder,
        // and so does "new/", whose final slash makes it a folder name that receives song.qmr.
        // "taken" gains the extension and then meets the folder taken.qmr. In "plain.txt/out" a
        // file stands where a folder would have to be.
        const SaveFailureCase cases[] = {
            { { "song.mod", "missing/out.qmr" }, "missing/out.qmr", "No such file or directory" },
            { { "song.mod", "new/" }, "new/song.qmr", "No such file or directory" },
            { { "song.mod", "taken" }, "taken.qmr", "Is a directory" },
            { { "song.mod", "plain.txt/out" }, "plain.txt/out.qmr", "Not a directory" },
        };
        for (const SaveFailureCase& testCase : cases)
        {
            const TestSupport::ProgramOutcome outcome = Run(testCase.m_Arguments);
            EXPECT_EQ(outcome.m_ExitStatus, 1) << testCase.m_Destination;
            EXPECT_TRUE(EndsWith(outcome.m_Errors, "\nERROR: Could not save \"" + testCase.m_Destination + "\" file.\nReason: " + testCase.m_Reason + ".\n"))
                << outcome.m_Errors;
            EXPECT_EQ(outcome.m_Output.find("Saved"), std::string::npos) << testCase.m_Destination;
            EXPECT_EQ(Files(), (std::vector<std::string> { "plain.txt", "song.mod", "taken.qmr" })) << testCase.m_Destination;
            // Looked at on its own, so that a song file or temporary file put into the folder that
            // blocks the name is noticed too.
            EXPECT_TRUE(fs::is_empty(m_Work.PathOf("taken.qmr"))) << testCase.m_Destination;
        }
    }

    // A write that fails halfway, as on a full disk: a file size limit of 512 bytes (with the
    // signal that enforces it ignored) makes write() fail with EFBIG once the song file reaches it.
    TEST_F(ConverterRun, SongFileThatCannotBeWrittenCompletelyIsReportedWithItsReason)
    {
        m_Work.WriteFile("song.mod", SmallModule());
        // After "-c" and its script, the next argument becomes $0, which is how the path of the
        // tool reaches exec without being quoted into the script. Limits and ignored signals
        // survive exec, so the tool runs under both. Without the trap, SIGXFSZ would end the
        // process at the limit before it could report anything.
        const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram("/bin/sh",
            { "-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" song.mod", QMR_CONVERTER_PATH }, m_Work.GetPath());
        EXPECT_EQ(outcome.m_ExitStatus, 1);
        EXPECT_TRUE(EndsWith(outcome.m_Errors, "\nERROR: Could not save \"song.qmr\" file.\nReason: File too large.\n")) << outcome.m_Errors;
        EXPECT_EQ(Files(), std::vector<std::string> { "song.mod" });
    }

    // A folder the user may not write to. Root may write anywhere, so then the tool runs as
    // the user "nobody" (65534), with the work folder opened to it.
    TEST_F(ConverterRun, ReadOnlyDestinationFolderIsReported)
    {
        m_Work.WriteFile("song.mod", SmallModule());
        fs::create_directory(m_Work.PathOf("locked"));
        // Without a further option this call replaces the permissions, so nobody keeps the right
        // to write. The rights for others are needed when the test runs as root, because the user
        // nobody has to be able to enter the folder for the write itself to be what fails.
        fs::permissions(m_Work.PathOf("locked"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
        TestSupport::ProgramOutcome outcome;
        if (geteuid() == 0)
        {
            // These rights are added to the existing ones: the other user has to reach the source
            // and the driver, or the run would fail for a different reason than the one tested.
            for (const std::string& entry : { m_Work.GetPath(), m_Work.PathOf("drivers") })
                fs::permissions(entry, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
            outcome = TestSupport::RunProgramAs(65534, QMR_CONVERTER_PATH, { "song.mod", "locked" }, m_Work.GetPath());
            // Status 127 without any output is taken as a tool that never started, which says
            // nothing about the folder, so the test is skipped and not failed.
            if (outcome.m_ExitStatus == 127 && outcome.m_Output.empty())
                GTEST_SKIP() << "the user nobody cannot start the tool in this build tree";
        }
        else
            outcome = Run({ "song.mod", "locked" });
        EXPECT_EQ(outcome.m_ExitStatus, 1);
        EXPECT_TRUE(EndsWith(outcome.m_Errors, "\nERROR: Could not save \"locked/song.qmr\" file.\nReason: Permission denied.\n")) << outcome.m_Errors;
        EXPECT_TRUE(fs::is_empty(m_Work.PathOf("locked")));
    }

    // A folder at the root is written without a further "/" ("/tmp"), so it reads like an
    // option; as it exists, it is the destination folder, of one source and of a batch. Before,
    // "a.mod /tmp" failed as a malformed /t and "a.mod b.mod /home" wrote a.mod's music to b.qmr.
    TEST_F(ConverterRun, RootFolderWithoutFurtherSlashIsTheDestinationFolder)
    {
        if (!fs::is_directory("/tmp") || access("/tmp", W_OK) != 0)
            GTEST_SKIP() << "/tmp is no writable folder here";
        // /tmp is shared, so the process number keeps the names apart from those of other test
        // runs at the same time.
        const std::string name = "qmr-root-folder-" + std::to_string(getpid());
        m_Work.WriteFile(name + ".mod", SmallModule());
        m_Work.WriteFile(name + "-b.mod", SmallModule());
        const std::string song = "/tmp/" + name + ".qmr";
        const std::string songB = "/tmp/" + name + "-b.qmr";

        const TestSupport::ProgramOutcome single = Run({ name + ".mod", "/tmp" });
        EXPECT_EQ(single.m_ExitStatus, 0) << single.m_Errors;
        EXPECT_TRUE(EndsWith(single.m_Output, "\nSaved \"" + song + "\" file.\n")) << single.m_Output;
        // Read now because the batch below writes the same name again and the file is then
        // removed. Should the file be missing, the bytes stay empty and the comparison at the end
        // fails.
        const Bytes songInTmp = fs::is_regular_file(song) ? TestSupport::ReadWholeFile(song) : Bytes();

        const TestSupport::ProgramOutcome batch = Run({ name + ".mod", name + "-b.mod", "/tmp" });
        EXPECT_EQ(batch.m_ExitStatus, 0) << batch.m_Errors;
        EXPECT_TRUE(EndsWith(batch.m_Output, "\nConverted 2 of 2 files.\n")) << batch.m_Output;
        EXPECT_TRUE(fs::is_regular_file(songB));
        // The checks up to here are EXPECTs, so a failure does not leave the test before the files
        // in /tmp are removed. With an error code, remove does not throw for a file that was never
        // written.
        std::error_code error;
        fs::remove(song, error);
        fs::remove(songB, error);

        // The song file in /tmp is the one a conversion beside the source writes.
        ASSERT_EQ(Run({ name + ".mod" }).m_ExitStatus, 0);
        EXPECT_EQ(songInTmp, TestSupport::ReadWholeFile(m_Work.PathOf(name + ".qmr")));
        EXPECT_EQ(Files(), (std::vector<std::string> { name + "-b.mod", name + ".mod", name + ".qmr" }));
    }

    TEST_F(ConverterRun, SavingAgainReplacesTheSongFile)
    {
        m_Work.WriteFile("song.mod", SmallModule());
        // The old file is made far longer than a song file, as the size check below confirms. The
        // second run then replaces the tool's own result, and equal bytes show that the outcome
        // does not depend on what was there before.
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
        // Any number of drivers may be placed; an empty list is the case where the search finds
        // none and has to report where it looked.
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
        // A copy gives the tool a folder of its own inside the root, so that "beside the
        // executable" means bin here and not the build folder.
        fs::copy_file(QMR_CONVERTER_PATH, root.PathOf("bin/QMRConverter"));
        root.WriteFile("work/song.mod", SmallModule());
        // The unusable driver has the right name but a mere two bytes, so it is found and then
        // fails to load.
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
            // The whole text is compared, so this order must be the order of the search: working
            // directory, folder of the executable, shared data.
            for (const char* place : { "work/drivers", "bin/drivers", "share/qmrconverter/drivers" })
                errors += "  " + root.PathOf(place) + "/qmrdriver11_00.prg\n";
        }
        EXPECT_EQ(AfterBanner(outcome.m_Output), "");
        EXPECT_EQ(outcome.m_Errors, errors);
        EXPECT_EQ(outcome.m_ExitStatus, 1);
        EXPECT_FALSE(fs::exists(root.PathOf("work/song.qmr")));
    }

    // "WorkingDirectoryFirst" shows that the first driver found is final: the bad one in work
    // makes the run fail although a good one lies in bin. "BesideTheExecutableBeforeShared" is the
    // reverse, where the bad driver comes later in the order and is not used.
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
            // Builds a separate file name for each example and option by leaving out the "/" and
            // the ":", so "demo.sng" with "/t:12" is saved as demo.sngt12.qmr. This needs options
            // of the form "/l:4", with the value from the fourth character on. The name ends with
            // .qmr already, so the tool keeps it and the file can be read back under it.
            const std::string destination = m_Work.PathOf(inExample + inOption.substr(1, 1) + inOption.substr(3) + ".qmr");
            const TestSupport::ProgramOutcome outcome = Run({ inOption, source, destination });
            EXPECT_EQ(outcome.m_ExitStatus, 0) << inExample << " " << inOption << ": " << outcome.m_Errors;
            return TestSupport::ReadWholeFile(destination);
        };

        // Channel 4 is the default of /l, so this result serves as the plain conversion that the
        // other options are compared with.
        const Bytes song = convert("demo.sng", "/l:4");
        ASSERT_FALSE(song.empty());
        EXPECT_EQ(convert("demo.sng", "/l:1"), song);
        EXPECT_EQ(convert("demo.sng", "/t:12"), song);

        const Bytes module = convert("demo.mod", "/l:4");
        ASSERT_FALSE(module.empty());
        // An option that never reached the MOD converter would give the same bytes as the default,
        // so here a difference is the proof.
        EXPECT_NE(convert("demo.mod", "/l:1"), module);
        EXPECT_NE(convert("demo.mod", "/t:12"), module);
    }
}

namespace
{
    // "--" ends the options, so a file whose name begins with "-" converts; without it the
    // name is an unknown option and no source is left.
    TEST_F(ConverterRun, EndOfOptionsLetsANameBeginWithADash)
    {
        m_Work.WriteFile("-dash.mod", TestSupport::SmallModule());
        const TestSupport::ProgramOutcome asOption = Run({ "-dash.mod" });
        EXPECT_EQ(asOption.m_Errors, "WARNING: Unknown option \"-dash.mod\" ignored.\n");
        EXPECT_EQ(asOption.m_ExitStatus, 2);
        EXPECT_EQ(Files(), std::vector<std::string> { "-dash.mod" });

        // An option before "--" still counts as one; the name after it is taken literally, and its
        // song file keeps the dash.
        const TestSupport::ProgramOutcome asName = Run({ "/l:1", "--", "-dash.mod" });
        EXPECT_EQ(asName.m_ExitStatus, 0) << asName.m_Errors;
        EXPECT_TRUE(TestSupport::EndsWith(asName.m_Output, "\nSaved \"-dash.qmr\" file.\n")) << asName.m_Output;
        EXPECT_EQ(Files(), (std::vector<std::string> { "-dash.mod", "-dash.qmr" }));
    }

    // /l and /t shape MOD conversions only: a song given them says so after its format line,
    // and converts as it does without them.
    TEST_F(ConverterRun, ModOptionsOnASongAreNoted)
    {
        const std::string song = std::string(QMR_SOURCE_DIR) + "/examples/demo.sng";
        const std::string module = std::string(QMR_SOURCE_DIR) + "/examples/demo.mod";
        const std::string note = "NOTE: /l and /t apply to MOD modules only.\n";
        const TestSupport::ProgramOutcome plain = Run({ song, "plain" });
        // The options stand on both sides of the source, and both are given, yet the note may
        // appear once.
        const TestSupport::ProgramOutcome noted = Run({ "/t:3", song, "/l:2", "noted" });
        const TestSupport::ProgramOutcome onModule = Run({ "/t:3", module, "/l:2", "module" });
        ASSERT_EQ(plain.m_ExitStatus, 0);
        ASSERT_EQ(noted.m_ExitStatus, 0);
        ASSERT_EQ(onModule.m_ExitStatus, 0);

        const std::string formatLine = "  SNG format from GoatTracker 2 detected.\n\n";
        // The expected output is the plain run's own, with the note and an empty line put in after
        // the format line and the file name changed. Whatever else the tool prints must therefore
        // be the same in both runs.
        std::string expected = AfterBanner(plain.m_Output);
        // Asserted because the note is inserted at a fixed offset, which is right only if the
        // output begins with exactly this text.
        ASSERT_EQ(expected.compare(0, formatLine.size(), formatLine), 0);
        expected.insert(formatLine.size(), note + "\n");
        // 11 is the length of "plain.qmr" with its two quotes. One occurrence is replaced, so the
        // output may name the file just once for the comparison to hold.
        expected.replace(expected.find("\"plain.qmr\""), 11, "\"noted.qmr\"");
        EXPECT_EQ(AfterBanner(noted.m_Output), expected);
        EXPECT_EQ(onModule.m_Output.find(note), std::string::npos);
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Work.PathOf("noted.qmr")), TestSupport::ReadWholeFile(m_Work.PathOf("plain.qmr")));
    }

    struct StreamFailureCase
    {
        const char* m_Name;
        std::vector<std::string> m_Arguments;
        std::string m_Redirection;  // appended to the command line of the shell
        std::string m_Errors;       // what reaches standard error when it still works
        bool m_Saved;
    };

    void PrintTo(const StreamFailureCase& inCase, std::ostream* inStream)
    {
        *inStream << inCase.m_Name;
    }

    class StreamFailureTest : public TestSupport::ConverterRun, public testing::WithParamInterface<StreamFailureCase>
    {
    };

    // A stream that cannot be written (here /dev/full, a device that is always full) fails
    // the run with status 1; a conversion whose messages were lost saves nothing.
    TEST_P(StreamFailureTest, EndsWithStatusOne)
    {
        m_Work.WriteFile("song.mod", TestSupport::SmallModule());
        // The shell takes the path after the script as $0 and the case's arguments as "$@", so
        // they arrive unchanged whatever characters they hold. The redirection is part of the
        // script text, since the shell has to interpret it: the first case runs exec "$0" "$@"
        // >/dev/full.
        std::vector<std::string> arguments { "-c", "exec \"$0\" \"$@\" " + GetParam().m_Redirection, QMR_CONVERTER_PATH };
        arguments.insert(arguments.end(), GetParam().m_Arguments.begin(), GetParam().m_Arguments.end());
        const TestSupport::ProgramOutcome outcome = TestSupport::RunProgram("/bin/sh", arguments, m_Work.GetPath());
        EXPECT_EQ(outcome.m_ExitStatus, 1);
        EXPECT_EQ(outcome.m_Errors, GetParam().m_Errors);
        EXPECT_EQ(std::filesystem::exists(m_Work.PathOf("song.qmr")), GetParam().m_Saved);
    }

    // "WarningBeforeConversion" loses the warning about the unknown /q, and that alone must stop
    // the conversion; nothing can be expected on standard error, as it is the stream that is full.
    // In "Batch" the same source is named twice: the second is refused because its song file
    // already belongs to the first, even though the first was not saved.
    INSTANTIATE_TEST_SUITE_P(DevFull, StreamFailureTest,
        testing::Values(
            StreamFailureCase { "ConversionOutput", { "song.mod" }, ">/dev/full", "\nERROR: Could not write to standard output; \"song.qmr\" is not saved.\n", false },
            StreamFailureCase { "WarningBeforeConversion", { "/q", "song.mod" }, "2>/dev/full", "", false },
            StreamFailureCase { "Version", { "--version" }, ">/dev/full", "ERROR: Could not write to standard output.\n", false },
            StreamFailureCase { "Help", { "--help" }, ">/dev/full", "ERROR: Could not write to standard output.\n", false },
            StreamFailureCase { "Batch", { "song.mod", "song.mod", "." }, ">/dev/full",
                "\nERROR: Could not write to standard output; \"./song.qmr\" is not saved.\n"
                "ERROR: \"./song.qmr\" is the song file of \"song.mod\" already; \"song.mod\" is not converted.\n", false }),
        [](const testing::TestParamInfo<StreamFailureCase>& inInfo) { return std::string(inInfo.param.m_Name); });
}
