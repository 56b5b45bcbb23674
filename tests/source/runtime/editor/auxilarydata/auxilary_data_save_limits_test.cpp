#include <gtest/gtest.h>

#include "runtime/editor/auxilarydata/auxilary_data_collection.h"
#include "utils/c64file.h"

#include <string>

using Editor::AuxilaryDataCollection;

namespace
{
    // The number of bytes Save writes, counted by writing into an image.
    unsigned int WrittenSize(const AuxilaryDataCollection& inCollection)
    {
        auto image = Utility::C64File::CreateFromData(0x1000, nullptr, 0);
        Utility::C64FileWriter writer(*image, 0x1000, true);
        EXPECT_TRUE(inCollection.Save(writer));
        return writer.GetWriteAddress() - 0x1000u;
    }

    TEST(AuxilaryDataSaveLimits, SaveSizeIsWhatSaveWrites)
    {
        AuxilaryDataCollection collection;
        EXPECT_EQ(collection.GetSaveSize(), 64u);
        EXPECT_EQ(WrittenSize(collection), 64u);

        collection.GetTableText().SetText(0, 3, "lead");
        collection.GetTableText().SetText(7, 0, std::string(255, 'x'));
        collection.GetTableText().SetText(-1, 1, "");
        EXPECT_EQ(collection.GetSaveSize(), WrittenSize(collection));
    }

    TEST(AuxilaryDataSaveLimits, TextsBeyondTheBlockFormatCannotBeSaved)
    {
        struct Case
        {
            const char* m_Description;
            int m_ListCount;
            std::size_t m_TextSize;
            bool m_CanSave;
        };
        const Case cases[] = {
            { "255 lists", 255, 1, true },
            { "256 lists", 256, 1, false },
            { "a text of 255 bytes", 1, 255, true },
            { "a text of 256 bytes", 1, 256, false },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_Description);
            AuxilaryDataCollection collection;
            for (int table = 0; table < test.m_ListCount; ++table)
                collection.GetTableText().SetText(table, 0, std::string(test.m_TextSize, 'a'));
            EXPECT_EQ(collection.CanSave(), test.m_CanSave);
            EXPECT_EQ(collection.GetTableText().FitsBlock(), test.m_CanSave);
        }
    }

    TEST(AuxilaryDataSaveLimits, SaveSizeOfAStreamLongerThanMemoryIsCountedWithoutWriting)
    {
        // 300 texts of 255 bytes are more than any image can hold; the size still comes out whole.
        AuxilaryDataCollection collection;
        for (unsigned int row = 0; row < 300; ++row)
            collection.GetTableText().SetText(1, row, std::string(255, 't'));
        ASSERT_TRUE(collection.CanSave());
        EXPECT_EQ(collection.GetSaveSize(), 64u + 6u + 300u * 256u);
    }
}
