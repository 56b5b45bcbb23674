/*
 * Holds the project's descriptor parser and the tests' own reader against each other on the
 * committed driver file, so that a misreading in one of them shows up as a disagreement. The first
 * test feeds the same bytes to both and compares version, addresses, sequence count and tables.
 * The second compares the descriptor's common words with the labels of the assembled driver.
 */
#include "drivers/descriptor_reader.h"
#include "drivers/driver_symbols.h"
#include "runtime/editor/driver/driver_info.h"
#include "utils/c64file.h"

#include <gtest/gtest.h>

namespace DriverTest
{
    // The project's own descriptor parser must read the driver file as our test reader does.
    TEST(DriverFileThroughDriverInfo, ParsesAsValidType0Version11WithEveryTableKind)
    {
        const std::vector<std::uint8_t> prg = ReadFileBytes(CommittedDriverPath());
        const auto file = Utility::C64File::CreateFromPRGData(prg.data(), static_cast<unsigned int>(prg.size()));
        ASSERT_NE(file, nullptr);
        Editor::DriverInfo info;
        info.Parse(*file);
        ASSERT_TRUE(info.IsValid());
        EXPECT_EQ(info.GetDescriptor().m_DriverType, 0);
        EXPECT_EQ(info.GetDescriptor().m_DriverVersionMajor, 11);
        EXPECT_EQ(info.GetDescriptor().m_DriverVersionMinor, 0);

        // Built from the bytes already given to the project's parser, so both sides see the same
        // input.
        const DescriptorContents ours = ReadDescriptor(DriverImage::FromPRGBytes(prg));
        EXPECT_EQ(info.GetDescriptor().m_DriverName, ours.m_DriverName);
        EXPECT_EQ(info.GetDriverCommon().m_InitAddress, ours.InitAddress());
        EXPECT_EQ(info.GetDriverCommon().m_UpdateAddress, ours.UpdateAddress());
        EXPECT_EQ(info.GetMusicData().m_Sequence00Address, ours.m_Sequence0);
        EXPECT_EQ(info.GetMusicData().m_SequenceCount, ours.m_SequenceCount);
        EXPECT_EQ(info.GetExtraCommandTypes(), ours.m_ExtraCommandTypes);

        // Indexed by table kind. Kinds 0 and 1 have no name here because they are recognised by
        // their type.
        const char* const names[] = { nullptr, nullptr, "Wave", "Pulse", "Filter", "HR", "Arp", "Tempo", "Init" };
        const int columns[] = { 6, 3, 2, 3, 3, 2, 1, 1, 2 };
        for (int kind = 0; kind <= 8; ++kind)
        {
            SCOPED_TRACE("kind " + std::to_string(kind));
            const Editor::DriverInfo::TableDefinition* found = nullptr;
            for (const auto& definition : info.GetTableDefinitions())
            {
                // The branches for kinds 0 and 1 come first, so their null names are never
                // compared. Kind 7, for example, matches the definition called "Tempo".
                const bool matches = kind == 0   ? definition.m_Type == Editor::DriverInfo::TableDefinition::Instruments
                                     : kind == 1 ? definition.m_Type == Editor::DriverInfo::TableDefinition::Commands
                                                 : definition.m_Name == names[kind];
                if (matches)
                {
                    found = &definition;
                    break;
                }
            }
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->m_ColumnCount, columns[kind]);
            EXPECT_EQ(found->m_DataLayout, Editor::DriverInfo::TableDefinition::ColumnMajor);
            EXPECT_EQ(found->m_Address, ours.FindTableOfKind(kind)->m_Address);
        }
    }

    // Every address the descriptor names for the player comes from the source's labels.
    TEST(DriverFileThroughDriverInfo, DriverCommonNamesTheLabelsOfThePlayer)
    {
        // The words come from the committed file and the labels from the build, so a driver source
        // changed without renewing the committed file can fail here as well.
        const DescriptorContents contents = ReadDescriptor(DriverImage::FromFile(CommittedDriverPath()));
        const DriverSymbols& symbols = DriverSymbols::OfBuiltDriver();
        // The order is the order of the common words, so a label's position is its word number:
        // Update is word 2 and TempoRow word 13. Moving an entry would compare it with the wrong
        // address.
        const char* const labels[] = { "Init", "Stop", "Update", "SIDChannelOffset", "PlayState", "TrackTickCounter",
                                       "TrackOrderIndex", "TrackSequenceCursor", "TrackDuration", "TrackSequenceIndex",
                                       "TrackTranspose", "TrackInstrument", "TrackFlags", "TempoRow", "RowTimer",
                                       "DemoSync", "FilterRow", "MainVolume" };
        for (int word = 0; word < 18; ++word)
            EXPECT_EQ(contents.m_CommonWords[word], symbols[labels[word]]) << labels[word];
    }
}
