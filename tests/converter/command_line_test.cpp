/*
 * Runs tables of argument lists through ParseCommandLine and compares the result, warnings, names
 * and option values with what each row expects. Where a row of the parameterised test ends in Run,
 * the collected names go on to PlanConversions, so source and destination are checked as the
 * planner leaves them. Questions about existing files and folders are answered there by small
 * functions instead of the disk. Every parse starts from fresh settings, as the parser adds to the
 * object it is given.
 */
#include <gtest/gtest.h>

#include "converter/command_line.h"
#include "converter/conversion_plan.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{
    using Converter::CommandLineResult;

    // Cases follow the tool's documented command line (README and man page).
    struct CommandLineCase
    {
        // The rows fill these fields by position, so a new field belongs at the end with a
        // default. For example { "/l:2", "-x", "/t:3", "a.mod" } is followed by Run, "a.mod",
        // "a.qmr", 2, 3, true.
        std::vector<std::string> m_Arguments;
        // The names and option values below are compared only when this is Run; the ignored
        // options are compared for every result.
        CommandLineResult m_Result;
        std::string m_Source = {};
        std::string m_Destination = {};
        // 4 is what the parser must report when no /l is given, so rows that leave this out also
        // check the default.
        int m_LeftOutChannel = 4;
        int m_Transposition = 0;
        bool m_Extended = false;
        std::vector<std::string> m_Ignored = {};    // the options warned about, in order
    };

    // GoogleTest finds this function by argument-dependent lookup and uses it to show the
    // parameter of a failing case, so it has to stay in the namespace of CommandLineCase. The
    // brackets keep empty arguments visible: { "", "song.mod", "" } prints as [][song.mod][].
    void PrintTo(const CommandLineCase& inCase, std::ostream* inStream)
    {
        for (const std::string& argument : inCase.m_Arguments)
            *inStream << "[" << argument << "]";
    }

    // Builds the full warning texts from the bare options, in the same order. An empty list gives
    // an empty result, so a row without ignored options also fails when the parser warns about
    // something unexpected.
    std::vector<std::string> WarningsFor(const std::vector<std::string>& inIgnored)
    {
        std::vector<std::string> warnings;
        for (const std::string& option : inIgnored)
            warnings.push_back("WARNING: Unknown option \"" + option + "\" ignored.");
        return warnings;
    }

    // Holds no state of its own; it ties the row type to the one test body that all the suites
    // below share.
    class CommandLineTest : public testing::TestWithParam<CommandLineCase>
    {
    };

    // The existence check handed to the parser. Since it denies everything, "/home" is read as an
    // unknown option and, with no name left, ends in MissingSource; ExistingRootEntryIsAName
    // covers the opposite answer.
    bool NothingExists(const std::string&)
    {
        return false;
    }

    // None of the names exists or is a folder here; folders are the planning tests' matter.
    TEST_P(CommandLineTest, ParsesOptionsAndNames)
    {
        const CommandLineCase& testCase = GetParam();
        Converter::CommandLineSettings settings;
        // An assertion rather than an expectation, since after a wrong result the checks below
        // would only add misleading failures.
        ASSERT_EQ(Converter::ParseCommandLine(testCase.m_Arguments, settings, NothingExists), testCase.m_Result);
        // Stands before the early return because rows that do not run can carry warnings too. In {
        // "/q", "/t:999", "/w", "song.mod" } only "/q" is expected: parsing stops at the malformed
        // /t and never gets to "/w".
        EXPECT_EQ(settings.m_Warnings, WarningsFor(testCase.m_Ignored));
        if (testCase.m_Result != CommandLineResult::Run)
            return;
        // With no name taken for a folder, two names mean a source and its destination, so {
        // "song.mod", "out" } must plan "out.qmr" and not a song file inside out.
        const Converter::ConversionPlan plan = Converter::PlanConversions(settings.m_Names, [](const std::string&) { return false; });
        // Has to stop the test on failure, as the next lines index the first conversion. The
        // planner's own error is printed to show why there is none.
        ASSERT_EQ(plan.m_Conversions.size(), 1u) << plan.m_Error;
        EXPECT_EQ(plan.m_Conversions[0].m_Source, testCase.m_Source);
        EXPECT_EQ(plan.m_Conversions[0].m_Destination, testCase.m_Destination);
        EXPECT_EQ(settings.m_LeftOutChannel, testCase.m_LeftOutChannel);
        EXPECT_EQ(settings.m_Transposition, testCase.m_Transposition);
        EXPECT_EQ(settings.m_Extended, testCase.m_Extended);
    }

    // The extension rule looks at the last path element only, so a dot in a folder name
    // neither moves the song file nor renames it.
    INSTANTIATE_TEST_SUITE_P(Names, CommandLineTest,
        testing::Values(
            CommandLineCase { {}, CommandLineResult::NoArguments },
            CommandLineCase { { "song.mod" }, CommandLineResult::Run, "song.mod", "song.qmr" },
            CommandLineCase { { "song.mod", "out.prg" }, CommandLineResult::Run, "song.mod", "out.qmr" },
            CommandLineCase { { "song.mod", "out" }, CommandLineResult::Run, "song.mod", "out.qmr" },
            CommandLineCase { { "song.mod", "out.qmr" }, CommandLineResult::Run, "song.mod", "out.qmr" },
            CommandLineCase { { "tune" }, CommandLineResult::Run, "tune", "tune.qmr" },
            CommandLineCase { { "../songs/tune" }, CommandLineResult::Run, "../songs/tune", "../songs/tune.qmr" },
            CommandLineCase { { "../tune" }, CommandLineResult::Run, "../tune", "../tune.qmr" },
            CommandLineCase { { "my.dir/tune" }, CommandLineResult::Run, "my.dir/tune", "my.dir/tune.qmr" },
            CommandLineCase { { "a.b/c.d.mod" }, CommandLineResult::Run, "a.b/c.d.mod", "a.b/c.d.qmr" },
            CommandLineCase { { "a.tar.mod" }, CommandLineResult::Run, "a.tar.mod", "a.tar.qmr" },
            CommandLineCase { { "song.mod", "my.dir/out" }, CommandLineResult::Run, "song.mod", "my.dir/out.qmr" },
            CommandLineCase { { "", "song.mod", "" }, CommandLineResult::Run, "song.mod", "song.qmr" }));

    // Absolute paths: a "/" with a further "/" behind it starts a name, not an option.
    INSTANTIATE_TEST_SUITE_P(AbsolutePaths, CommandLineTest,
        testing::Values(
            CommandLineCase { { "/home/u/a.mod" }, CommandLineResult::Run, "/home/u/a.mod", "/home/u/a.qmr" },
            CommandLineCase { { "/tmp/a.mod" }, CommandLineResult::Run, "/tmp/a.mod", "/tmp/a.qmr" },
            CommandLineCase { { "a.mod", "/songs/out.qmr" }, CommandLineResult::Run, "a.mod", "/songs/out.qmr" },
            CommandLineCase { { "/t:12/x.mod" }, CommandLineResult::Run, "/t:12/x.mod", "/t:12/x.qmr" },
            CommandLineCase { { "/home.d/u/tune" }, CommandLineResult::Run, "/home.d/u/tune", "/home.d/u/tune.qmr" },
            CommandLineCase { { "//x" }, CommandLineResult::Run, "//x", "//x.qmr" },
            CommandLineCase { { "-home/u/a.mod" }, CommandLineResult::MissingSource, {}, {}, 4, 0, false, { "-home/u/a.mod" } },
            CommandLineCase { { "/home" }, CommandLineResult::MissingSource, {}, {}, 4, 0, false, { "/home" } },
            CommandLineCase { { "/" }, CommandLineResult::Malformed }));

    // The value is exactly one digit from 1 to 4, so "/l:12" is malformed and not read as 1. The
    // option may follow the name, and the last one given wins: "/l:1" then "/l:3" leaves out 3.
    // Anything else that begins with a lower-case /l, such as "/l4x", is malformed, while "/L:2"
    // is merely unknown and leaves the default of 4.
    INSTANTIATE_TEST_SUITE_P(LeftOutChannel, CommandLineTest,
        testing::Values(
            CommandLineCase { { "-l:1", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 1 },
            CommandLineCase { { "/l:4", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4 },
            CommandLineCase { { "a.mod", "/l:2" }, CommandLineResult::Run, "a.mod", "a.qmr", 2 },
            CommandLineCase { { "/l:1", "/l:3", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 3 },
            CommandLineCase { { "/l:2" }, CommandLineResult::MissingSource },
            CommandLineCase { { "/L:2", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, false, { "/L:2" } },
            CommandLineCase { { "/l:0", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/l:5", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/l:12", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/l", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/l4x", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/l:a", "a.mod" }, CommandLineResult::Malformed }));

    // Both ends of 0 to 128 are allowed. The number is read leniently: a leading blank, a plus
    // sign and leading zeros are accepted, and text behind the digits is dropped, so "/t:12x"
    // gives 12. Without any digit, as in "/t:+", the option is malformed. "/t:-0" passes because
    // its value is 0, whereas "/t:-1" is out of range.
    INSTANTIATE_TEST_SUITE_P(Transposition, CommandLineTest,
        testing::Values(
            CommandLineCase { { "/t:0", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0 },
            CommandLineCase { { "/t:128", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 128 },
            CommandLineCase { { "-t:+7", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 7 },
            CommandLineCase { { "/t:12x", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 12 },
            CommandLineCase { { "/t: 5", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 5 },
            CommandLineCase { { "/t:-0", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0 },
            CommandLineCase { { "/t:007", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 7 },
            CommandLineCase { { "/t:129", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t:-1", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t:abc", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t:+", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t:1234", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t:", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/t", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/tx12", "a.mod" }, CommandLineResult::Malformed }));

    // Unknown options are ignored with a warning each, also those seen before a malformed one.
    INSTANTIATE_TEST_SUITE_P(OtherOptions, CommandLineTest,
        testing::Values(
            CommandLineCase { { "-" }, CommandLineResult::Malformed },
            CommandLineCase { { "-", "a.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "/y", "a.mod", "/L:1" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, false, { "/y", "/L:1" } },
            CommandLineCase { { "--frobnicate", "-v", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, false, { "--frobnicate", "-v" } },
            CommandLineCase { { "-help", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, false, { "-help" } },
            CommandLineCase { { "/q", "/t:999", "/w", "song.mod" }, CommandLineResult::Malformed, {}, {}, 4, 0, false, { "/q" } },
            CommandLineCase { { "/t:999", "song.mod" }, CommandLineResult::Malformed },
            CommandLineCase { { "song.mod", "/t:999", "/l:2" }, CommandLineResult::Malformed }));

    // "--" ends the options: what follows is a name, even "-dash.mod", "--help" or "--".
    INSTANTIATE_TEST_SUITE_P(EndOfOptions, CommandLineTest,
        testing::Values(
            CommandLineCase { { "--", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr" },
            CommandLineCase { { "--", "-dash.mod" }, CommandLineResult::Run, "-dash.mod", "-dash.qmr" },
            CommandLineCase { { "/l:2", "--", "-dash.mod", "/t:7" }, CommandLineResult::Run, "-dash.mod", "/t:7.qmr", 2 },
            CommandLineCase { { "--", "--help" }, CommandLineResult::Run, "--help", "--help.qmr" },
            CommandLineCase { { "--", "--", "/x" }, CommandLineResult::Run, "--", "/x.qmr" },
            CommandLineCase { { "--", "/l:9" }, CommandLineResult::Run, "/l:9", "/l:9.qmr" },
            CommandLineCase { { "--" }, CommandLineResult::MissingSource },
            CommandLineCase { { "--", "/t:7" }, CommandLineResult::Run, "/t:7", "/t:7.qmr" }));

    // Help and version act where they stand; a malformed option before them wins.
    INSTANTIATE_TEST_SUITE_P(HelpAndVersion, CommandLineTest,
        testing::Values(
            CommandLineCase { { "--help" }, CommandLineResult::Help },
            CommandLineCase { { "-h" }, CommandLineResult::Help },
            CommandLineCase { { "/?" }, CommandLineResult::Help },
            CommandLineCase { { "a.mod", "-h", "/l:9" }, CommandLineResult::Help },
            CommandLineCase { { "--version" }, CommandLineResult::Version },
            CommandLineCase { { "-V", "a.mod" }, CommandLineResult::Version },
            CommandLineCase { { "/l:9", "--help" }, CommandLineResult::Malformed },
            CommandLineCase { { "-H" }, CommandLineResult::MissingSource, {}, {}, 4, 0, false, { "-H" } }));

    // The extended conversion: "/x" or "-x" exactly, before or after the names, with the other
    // options; a longer option beginning with x is an unknown option.
    INSTANTIATE_TEST_SUITE_P(Extended, CommandLineTest,
        testing::Values(
            CommandLineCase { { "/x", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, true },
            CommandLineCase { { "-x", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, true },
            CommandLineCase { { "a.mod", "b", "/x" }, CommandLineResult::Run, "a.mod", "b.qmr", 4, 0, true },
            CommandLineCase { { "/l:2", "-x", "/t:3", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 2, 3, true },
            CommandLineCase { { "/x", "/x", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, true },
            CommandLineCase { { "/xy", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, false, { "/xy" } },
            CommandLineCase { { "/X", "a.mod" }, CommandLineResult::Run, "a.mod", "a.qmr", 4, 0, false, { "/X" } },
            CommandLineCase { { "/x" }, CommandLineResult::MissingSource }));

    // A row for arguments that may also name something at the root. It lists the names as the
    // parser collected them, before any planning, because the question is which arguments count as
    // names.
    struct RootEntryCase
    {
        std::vector<std::string> m_Arguments;
        CommandLineResult m_Result;
        // Names are expected for a malformed command line as well: { "a.mod", "/tmpx" } has
        // collected "a.mod" before the parser gives up.
        std::vector<std::string> m_Names;
        std::vector<std::string> m_Ignored = {};
        bool m_HasModOptions = false;   // a name that looked like /t is none (a song would get the note)
    };

    // An argument such as "/tmp" reads as an option by its first character, but when it names
    // an existing file or folder at the root, that is what the user meant: "a.mod b.mod /home"
    // must not convert a.mod into b.qmr, nor "a.mod /tmp" fail as a malformed /t. The tool's
    // own options stay options even then, and "-" never starts a path.
    TEST(CommandLine, ExistingRootEntryIsAName)
    {
        // Stands in for the disk. The list deliberately holds entries that must not become names,
        // such as "/l:2", "/x", "-home" and "/", to show that existence alone does not decide.
        const auto exists = [](const std::string& inName) {
            for (const char* name : { "/", "/tmp", "/home", "/song.mod", "/l:2", "/x", "/t", "-home" })
            {
                if (inName == name)
                    return true;
            }
            return false;
        };
        // "/t" lacks a value, so it is no complete option and the existing entry wins, while the
        // complete "/l:2" and "/x" remain options. "/tmpx" and "/homes" do not exist: the first
        // begins like /t and is malformed, the second is unknown and gets a warning. "-home" is
        // warned about although it exists.
        const RootEntryCase cases[] = {
            { { "a.mod", "/tmp" }, CommandLineResult::Run, { "a.mod", "/tmp" } },
            { { "a.mod", "b.mod", "/home" }, CommandLineResult::Run, { "a.mod", "b.mod", "/home" } },
            { { "/song.mod" }, CommandLineResult::Run, { "/song.mod" } },
            { { "/l:2", "/x", "a.mod" }, CommandLineResult::Run, { "a.mod" }, {}, true },
            { { "/t", "a.mod" }, CommandLineResult::Run, { "/t", "a.mod" } },
            { { "a.mod", "/tmpx" }, CommandLineResult::Malformed, { "a.mod" } },
            { { "a.mod", "/homes" }, CommandLineResult::Run, { "a.mod" }, { "/homes" } },
            { { "-home", "a.mod" }, CommandLineResult::Run, { "a.mod" }, { "-home" } },
            { { "/", "a.mod" }, CommandLineResult::Malformed, {} },
        };
        for (const RootEntryCase& testCase : cases)
        {
            Converter::CommandLineSettings settings;
            // The first argument labels a failure, so every row needs at least one argument.
            // Expectations are used so that one failing row does not hide the others.
            EXPECT_EQ(Converter::ParseCommandLine(testCase.m_Arguments, settings, exists), testCase.m_Result) << testCase.m_Arguments[0];
            EXPECT_EQ(settings.m_Names, testCase.m_Names) << testCase.m_Arguments[0];
            EXPECT_EQ(settings.m_Warnings, WarningsFor(testCase.m_Ignored)) << testCase.m_Arguments[0];
            // Shows that "/t" taken as a name leaves no trace as an option, while "/l:2" sets the
            // flag.
            EXPECT_EQ(settings.m_HasModOptions, testCase.m_HasModOptions) << testCase.m_Arguments[0];
        }
    }

    // Pairs a malformed command line with the complete error text, which is compared exactly.
    struct MalformedCase
    {
        std::vector<std::string> m_Arguments;
        std::string m_Error;
    };

    // A malformed option says what is wrong with it.
    TEST(CommandLine, MalformedOptionSaysWhatIsWrong)
    {
        // One text covers every way to get the option wrong, be it out of range, too long or
        // without a value, and it names the option with "/" even when the user typed "-l".
        const std::string channel = "ERROR: /l takes a channel number from 1 to 4.";
        const std::string halfSteps = "ERROR: /t takes a number of half steps from 0 to 128.";
        // "/l:12", "/t", "-" and "/" stand here without a source name: the malformed option must
        // be reported, not the missing source. In { "a.mod", "-t:-1" } the error comes after a
        // name has been accepted.
        const MalformedCase cases[] = {
            { { "/l:5", "a.mod" }, channel },
            { { "-l", "a.mod" }, channel },
            { { "/l:12" }, channel },
            { { "/t:999", "a.mod" }, halfSteps },
            { { "a.mod", "-t:-1" }, halfSteps },
            { { "/t" }, halfSteps },
            { { "-" }, "ERROR: \"-\" alone is no option." },
            { { "/" }, "ERROR: \"/\" alone is no option." },
        };
        for (const MalformedCase& testCase : cases)
        {
            Converter::CommandLineSettings settings;
            // No existence check is passed in this test, unlike in the two above.
            EXPECT_EQ(Converter::ParseCommandLine(testCase.m_Arguments, settings), CommandLineResult::Malformed) << testCase.m_Arguments[0];
            EXPECT_EQ(settings.m_Error, testCase.m_Error) << testCase.m_Arguments[0];
        }
    }

    // Whether /l or /t was given at all decides the note for songs they do not apply to.
    TEST(CommandLine, RemembersWhetherModOptionsWereGiven)
    {
        // "/l:4" and "-t:0" only repeat the defaults of 4 and 0, so the option values cannot tell
        // whether they were given; that takes the separate flag. "/x" and the unknown "-q" must
        // not set it.
        const std::pair<std::vector<std::string>, bool> cases[] = {
            { { "a.sng" }, false },
            { { "/x", "-q", "a.sng" }, false },
            { { "/l:4", "a.sng" }, true },
            { { "a.sng", "-t:0" }, true },
        };
        for (const auto& [arguments, given] : cases)
        {
            Converter::CommandLineSettings settings;
            // Only a completed parse makes the flag worth checking. A failure here ends the whole
            // test, so later rows are then not tried.
            ASSERT_EQ(Converter::ParseCommandLine(arguments, settings), CommandLineResult::Run);
            EXPECT_EQ(settings.m_HasModOptions, given) << arguments[0];
        }
    }

    // The text from the last dot on is replaced, provided that dot comes after the last slash;
    // with no such dot the extension is appended. So "a.b.c" becomes "a.b.qmr", but "my.dir/tune"
    // keeps its folder and becomes "my.dir/tune.qmr".
    TEST(DestinationNameFor, ReplacesTheExtensionOfTheLastPathElement)
    {
        // A dot at either end of the name counts as well: ".mod" is all extension and turns into
        // ".qmr", and "tune." has an empty extension and turns into "tune.qmr" without a second
        // dot.
        const std::pair<const char*, const char*> cases[] = {
            { "a.b.c", "a.b.qmr" },
            { ".mod", ".qmr" },
            { "dir/.mod", "dir/.qmr" },
            { "tune.", "tune.qmr" },
            { "tune", "tune.qmr" },
            { "my.dir/tune", "my.dir/tune.qmr" },
            { "../tune", "../tune.qmr" },
            { "a.b/c.d.mod", "a.b/c.d.qmr" },
            { "/x.y/z.w/song", "/x.y/z.w/song.qmr" },
        };
        // Calls the naming rule directly, without parser or planner, so a failure here points at
        // the rule itself.
        for (const auto& [name, destination] : cases)
            EXPECT_EQ(Converter::DestinationNameFor(name), destination) << name;
    }
}
