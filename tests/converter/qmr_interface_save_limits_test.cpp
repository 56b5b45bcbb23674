#include "runtime/editor/auxilarydata/auxilary_data_collection.h"
#include "support/checked_run.h"
#include "support/driver_image_builder.h"
#include "support/mod_builder.h"
#include "support/song_interface_setup.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using TestSupport::Bytes;

    constexpr unsigned short StreamAddress = 0xB000;

    // The test driver carrying table texts for the given number of tables that it does not have
    // (IDs from 100 on), so that the conversion's instrument names need one list more.
    Bytes DriverWithTextLists(int inListCount)
    {
        const TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout(127);
        TestSupport::DriverImageBuilder builder = TestSupport::BuildTestDriver(layout);

        Editor::AuxilaryDataCollection collection;
        for (int list = 0; list < inListCount; ++list)
            collection.GetTableText().SetText(100 + list, 0, "x");
        TestSupport::PlaceAuxilaryData(builder, layout, collection, StreamAddress);
        return builder.BuildPRG();
    }

    TEST(InterfaceSaveLimits, TextsOfTheDriverAndTheConversionBeyondTheListCountAreNotSaved)
    {
        struct Case
        {
            int m_ListCount;
            int m_ExitStatus;
        };
        // 254 lists and the instruments' list make 255, the most a block can count.
        for (const Case& test : { Case { 254, 0 }, Case { 255, 1 } })
        {
            SCOPED_TRACE(test.m_ListCount);
            TestSupport::ModBuilder module;
            module.SetSampleName(1, "bass").SetNote(0, 0, 0, 13, 1);
            const TestSupport::CheckedRunResult result = TestSupport::RunChecked({ DriverWithTextLists(test.m_ListCount), module.Build(), "song.mod", true, {} });
            EXPECT_EQ(result.m_Breaches, "");
            EXPECT_EQ(result.m_ExitStatus, test.m_ExitStatus) << result.m_Errors;
            if (test.m_ExitStatus != 0)
            {
                EXPECT_NE(result.m_Errors.find("\nERROR: Could not save \"song.qmr\" file.\n"), std::string::npos) << result.m_Errors;
            }
        }
    }

    TEST(InterfaceSaveLimits, SaveFailsWithoutWritingWhenTheTextsCannotBeSaved)
    {
        TestSupport::SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(DriverWithTextLists(255)));
        EXPECT_TRUE(setup.Interface().EditTableRowText(QMR::TableKind::Instruments, 1, "lead"));
        EXPECT_TRUE(setup.Save().empty());
        EXPECT_EQ(setup.Directory().ListNames().size(), 1u);  // the driver file alone
    }
}
