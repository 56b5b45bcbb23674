#include <gtest/gtest.h>

#include "support/converter_run.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;
    using Bytes = std::vector<unsigned char>;
    using TestSupport::AfterBanner;

    // The batch form run through the real tool. Its expectations come from single runs of the
    // same sources: each source's part of the batch's output is what its own run prints, after
    // the line "== <source> -> <destination>", and its song file holds the same bytes.
    // The working directory holds good.mod, tune.sng (the examples), damaged.mod (good.mod cut
    // short), other/good.mod (a second module of the same name) and the folder out.
    class BatchRun : public TestSupport::ConverterRun
    {
    protected:
        struct Single
        {
            std::string m_Output;
            std::string m_Errors;
            Bytes m_Song;   // empty when the run failed
        };

        void SetUp() override
        {
            ConverterRun::SetUp();
            const std::string examples = std::string(QMR_SOURCE_DIR) + "/examples/";
            const Bytes module = TestSupport::ReadWholeFile(examples + "demo.mod");
            m_Work.WriteFile("good.mod", module);
            m_Work.WriteFile("tune.sng", TestSupport::ReadWholeFile(examples + "demo.sng"));
            m_Work.WriteFile("damaged.mod", Bytes(module.begin(), module.begin() + 1500));
            m_Work.WriteFile("other/good.mod", TestSupport::SmallModule());
            fs::create_directory(m_Work.PathOf("out"));
        }

        // The source converted alone to the destination it gets in the batch, which is then
        // removed again.
        Single RunAlone(const std::string& inSource, const std::string& inDestination) const
        {
            const TestSupport::ProgramOutcome outcome = Run({ inSource, inDestination });
            Single single { AfterBanner(outcome.m_Output), outcome.m_Errors, TestSupport::ReadWholeFile(m_Work.PathOf(inDestination)) };
            EXPECT_EQ(outcome.m_ExitStatus, single.m_Song.empty() ? 1 : 0) << inSource;
            fs::remove(m_Work.PathOf(inDestination));
            return single;
        }

        static std::string Header(const std::string& inSource, const std::string& inDestination)
        {
            return "== " + inSource + " -> " + inDestination + "\n";
        }

        std::vector<std::string> SongFiles() const
        {
            std::vector<std::string> names;
            for (const fs::directory_entry& entry : fs::directory_iterator(m_Work.PathOf("out")))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        }
    };

    TEST_F(BatchRun, ConvertsEverySourceIntoTheFolder)
    {
        const Single module = RunAlone("good.mod", "out/good.qmr");
        const Single song = RunAlone("tune.sng", "out/tune.qmr");
        ASSERT_FALSE(module.m_Song.empty());
        ASSERT_FALSE(song.m_Song.empty());

        const TestSupport::ProgramOutcome outcome = Run({ "good.mod", "tune.sng", "out" });
        EXPECT_EQ(AfterBanner(outcome.m_Output), Header("good.mod", "out/good.qmr") + module.m_Output + "\n"
            + Header("tune.sng", "out/tune.qmr") + song.m_Output + "\nConverted 2 of 2 files.\n");
        EXPECT_EQ(outcome.m_Errors, module.m_Errors + song.m_Errors);
        EXPECT_EQ(outcome.m_ExitStatus, 0);
        EXPECT_EQ(SongFiles(), (std::vector<std::string> { "good.qmr", "tune.qmr" }));
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Work.PathOf("out/good.qmr")), module.m_Song);
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Work.PathOf("out/tune.qmr")), song.m_Song);
    }

    // A source that fails is reported as it is alone, and those after it still convert.
    TEST_F(BatchRun, ADamagedSourceFailsAloneAndTheRunEndsWithStatusOne)
    {
        const Single damaged = RunAlone("damaged.mod", "out/damaged.qmr");
        const Single song = RunAlone("tune.sng", "out/tune.qmr");
        ASSERT_TRUE(damaged.m_Song.empty());
        ASSERT_NE(damaged.m_Errors.find("ERROR:"), std::string::npos);

        const TestSupport::ProgramOutcome outcome = Run({ "/l:1", "damaged.mod", "missing.mod", "tune.sng", "out/" });
        EXPECT_EQ(AfterBanner(outcome.m_Output), Header("damaged.mod", "out/damaged.qmr") + damaged.m_Output + "\n"
            + Header("missing.mod", "out/missing.qmr") + "\n" + Header("tune.sng", "out/tune.qmr")
            + "  SNG format from GoatTracker 2 detected.\n\nNOTE: /l and /t apply to MOD modules only.\n\n"
            + song.m_Output.substr(std::string("  SNG format from GoatTracker 2 detected.\n\n").size()) + "\nConverted 1 of 3 files.\n");
        EXPECT_EQ(outcome.m_Errors, damaged.m_Errors + "ERROR: Could not load \"missing.mod\" file.\n" + song.m_Errors);
        EXPECT_EQ(outcome.m_ExitStatus, 1);
        EXPECT_EQ(SongFiles(), std::vector<std::string> { "tune.qmr" });
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Work.PathOf("out/tune.qmr")), song.m_Song);
    }

    // Two sources of one name would write one song file: the later one is refused, naming
    // both, and the first one's song file is the one that stays.
    TEST_F(BatchRun, ASongFileNameIsTakenOnlyOnce)
    {
        const Single first = RunAlone("good.mod", "out/good.qmr");
        const TestSupport::ProgramOutcome outcome = Run({ "good.mod", "other/good.mod", "out" });
        EXPECT_EQ(AfterBanner(outcome.m_Output), Header("good.mod", "out/good.qmr") + first.m_Output + "\n"
            + Header("other/good.mod", "out/good.qmr") + "\nConverted 1 of 2 files.\n");
        EXPECT_EQ(outcome.m_Errors, first.m_Errors + "ERROR: \"out/good.qmr\" is the song file of \"good.mod\" already; \"other/good.mod\" is not converted.\n");
        EXPECT_EQ(outcome.m_ExitStatus, 1);
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Work.PathOf("out/good.qmr")), first.m_Song);
    }

    // A song file of one source that is another source of the run would be overwritten
    // before that source is read: it is refused, and the source stays as it was.
    TEST_F(BatchRun, ASongFileThatIsAnotherSourceIsRefused)
    {
        const Bytes small = TestSupport::SmallModule();
        m_Work.WriteFile("out/good.qmr", small);
        const TestSupport::ProgramOutcome outcome = Run({ "good.mod", "out/good.qmr", "out" });
        EXPECT_EQ(outcome.m_ExitStatus, 1);
        EXPECT_NE(outcome.m_Errors.find("ERROR: The destination file \"out/good.qmr\" is the source file \"out/good.qmr\".\n"), std::string::npos) << outcome.m_Errors;
        EXPECT_TRUE(TestSupport::EndsWith(outcome.m_Output, "\nConverted 0 of 2 files.\n")) << outcome.m_Output;
        EXPECT_EQ(TestSupport::ReadWholeFile(m_Work.PathOf("out/good.qmr")), small);
    }
}
