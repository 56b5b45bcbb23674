#include <gtest/gtest.h>

#include "runtime/editor/auxilarydata/auxilary_data_collection.h"
#include "utils/c64file.h"

#include <memory>
#include <string>
#include <vector>

using Editor::AuxilaryDataCollection;
using Editor::AuxilaryDataEditingPreferences;
using Editor::AuxilaryDataHardwarePreferences;

namespace
{
    using Bytes = std::vector<unsigned char>;

    constexpr unsigned short StreamAddress = 0x4000;

    std::shared_ptr<Utility::C64File> ImageOf(const Bytes& inStream)
    {
        return Utility::C64File::CreateFromData(StreamAddress, inStream.data(), static_cast<unsigned short>(inStream.size()));
    }

    bool Load(AuxilaryDataCollection& ioCollection, const Bytes& inStream)
    {
        auto image = ImageOf(inStream);
        Utility::C64FileReader reader(*image, StreamAddress);
        return ioCollection.Load(reader);
    }

    Bytes Save(const AuxilaryDataCollection& inCollection)
    {
        const Bytes marker { 0xEE };
        auto image = ImageOf(marker);
        Utility::C64FileWriter writer(*image, image->GetBottomAddress(), true);
        EXPECT_TRUE(inCollection.Save(writer));
        return Bytes(image->GetData() + 1, image->GetData() + image->GetDataSize());
    }

    Bytes Block(unsigned char inType, const Bytes& inPayload)
    {
        Bytes block { inType, 0x01, 0x00, static_cast<unsigned char>(inPayload.size()), static_cast<unsigned char>(inPayload.size() >> 8) };
        block.insert(block.end(), inPayload.begin(), inPayload.end());
        return block;
    }

    Bytes Concat(std::initializer_list<Bytes> inParts)
    {
        Bytes all;
        for (const Bytes& part : inParts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    const Bytes Terminator { 0, 0, 0, 0, 0 };

    void ExpectDefaults(const AuxilaryDataCollection& inCollection)
    {
        EXPECT_EQ(inCollection.GetHardwarePreferences().GetSIDModel(), AuxilaryDataHardwarePreferences::SIDModel::MOS8580);
        EXPECT_EQ(inCollection.GetHardwarePreferences().GetRegion(), AuxilaryDataHardwarePreferences::Region::PAL);
        EXPECT_EQ(inCollection.GetEditingPreferences().GetNotationMode(), AuxilaryDataEditingPreferences::NotationMode::Sharp);
        EXPECT_EQ(inCollection.GetEditingPreferences().GetEventPosHighlightOffset(), 0);
        EXPECT_EQ(inCollection.GetEditingPreferences().GetEventPosHighlightInterval(), 4);
        for (unsigned int i = 0; i < Editor::AuxilaryDataPlayMarkers::MaxPlayMarkers; ++i)
            EXPECT_EQ(inCollection.GetPlayMarkers().GetPlayMarkerEventPosition(i), 0);
        EXPECT_EQ(inCollection.GetTableText().GetText(0, 0), "");
        EXPECT_EQ(inCollection.GetTableText().GetText(3, 1), "");
    }
}

TEST(AuxilaryDataCollection, DefaultsSaveAsTheSixtyFourByteStream)
{
    Bytes expected { 0x03, 0x01, 0x00, 0x21, 0x00, 0x08 };
    expected.resize(expected.size() + 32, 0);
    expected.insert(expected.end(), { 0x02, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00 });
    expected.insert(expected.end(), { 0x01, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04 });
    expected.insert(expected.end(), { 0x04, 0x01, 0x00, 0x01, 0x00, 0x00 });
    expected.insert(expected.end(), { 0x00, 0x00, 0x00, 0x00, 0x00 });
    ASSERT_EQ(expected.size(), 64u);

    AuxilaryDataCollection collection;
    EXPECT_EQ(Save(collection), expected);
}

TEST(AuxilaryDataCollection, TerminatorOnlyStreamKeepsDefaults)
{
    AuxilaryDataCollection collection;
    EXPECT_TRUE(Load(collection, Terminator));
    ExpectDefaults(collection);
}

TEST(AuxilaryDataCollection, LoadsEveryKindInAnyOrder)
{
    Bytes markers { 10 };
    for (int i = 0; i < 10; ++i)
        markers.insert(markers.end(), { static_cast<unsigned char>(i + 1), 0x00, 0x00, static_cast<unsigned char>(i == 7 ? 0x80 : 0x00) });
    const Bytes stream = Concat({ Block(1, { 1, 2, 8 }), Block(3, markers), Block(2, { 0, 1 }), Terminator });

    AuxilaryDataCollection collection;
    EXPECT_TRUE(Load(collection, stream));

    EXPECT_EQ(collection.GetEditingPreferences().GetNotationMode(), AuxilaryDataEditingPreferences::NotationMode::Flat);
    EXPECT_EQ(collection.GetEditingPreferences().GetEventPosHighlightOffset(), 2);
    EXPECT_EQ(collection.GetEditingPreferences().GetEventPosHighlightInterval(), 8);
    EXPECT_EQ(collection.GetHardwarePreferences().GetSIDModel(), AuxilaryDataHardwarePreferences::SIDModel::MOS6581);
    EXPECT_EQ(collection.GetHardwarePreferences().GetRegion(), AuxilaryDataHardwarePreferences::Region::NTSC);
    // A count of ten sets the eight markers and ignores the rest.
    for (unsigned int i = 0; i < 7; ++i)
        EXPECT_EQ(collection.GetPlayMarkers().GetPlayMarkerEventPosition(i), static_cast<int>(i + 1));
    EXPECT_EQ(collection.GetPlayMarkers().GetPlayMarkerEventPosition(7), static_cast<int>(0x80000008u));

    collection.Reset();
    ExpectDefaults(collection);
}

TEST(AuxilaryDataCollection, TableTextBlockGivesTextsOfOneTable)
{
    const Bytes payload { 0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x61, 0x62, 0x00 };
    AuxilaryDataCollection collection;
    EXPECT_TRUE(Load(collection, Concat({ Block(4, payload), Terminator })));

    const Editor::AuxilaryDataTableText& texts = collection.GetTableText();
    EXPECT_EQ(texts.GetText(3, 0), "ab");
    EXPECT_EQ(texts.GetText(3, 1), "");
    EXPECT_EQ(texts.GetText(3, 2), "");
    EXPECT_EQ(texts.GetText(4, 0), "");
}

TEST(AuxilaryDataCollection, SavedStreamLoadsBackToTheSameStream)
{
    AuxilaryDataCollection original;
    ASSERT_TRUE(Load(original, Concat({ Block(2, { 0, 1 }), Block(1, { 1, 3, 16 }), Terminator })));
    original.GetTableText().SetText(7, 2, "lead");
    original.GetTableText().SetText(2, 0, std::string(255, 'x'));
    original.GetTableText().SetText(7, 0, "bass");
    const Bytes saved = Save(original);

    AuxilaryDataCollection loaded;
    EXPECT_TRUE(Load(loaded, saved));
    EXPECT_EQ(loaded.GetTableText().GetText(7, 0), "bass");
    EXPECT_EQ(loaded.GetTableText().GetText(7, 1), "");
    EXPECT_EQ(loaded.GetTableText().GetText(7, 2), "lead");
    EXPECT_EQ(loaded.GetTableText().GetText(2, 0), std::string(255, 'x'));
    EXPECT_EQ(Save(loaded), saved);
}

TEST(AuxilaryDataCollection, MalformedStreamsNeverReadPastTheirPayload)
{
    struct Case
    {
        const char* m_Name;
        Bytes m_Stream;
        bool m_Result;
    };
    const Case cases[] = {
        { "no terminator", Block(2, { 0, 1 }), false },
        { "payload past the end", { 0x02, 0x01, 0x00, 0x40, 0x00, 0x00 }, false },
        { "header cut short", { 0x02, 0x01 }, false },
        { "unknown kind skipped", Concat({ Block(9, { 0x02, 0x01, 0x00, 0x02, 0x00 }), Block(2, { 0, 1 }), Terminator }), true },
        { "terminator of another version", Concat({ Block(2, { 0, 1 }), { 0, 7, 0, 0, 0 } }), true },
        { "empty stream", {}, false },
    };
    for (const Case& c : cases)
    {
        AuxilaryDataCollection collection;
        if (c.m_Stream.empty())
        {
            // A reader that starts at its end address finds no stream at all.
            auto image = ImageOf({ 0 });
            Utility::C64FileReader reader(*image, StreamAddress, StreamAddress);
            EXPECT_EQ(collection.Load(reader), c.m_Result) << c.m_Name;
            continue;
        }
        EXPECT_EQ(Load(collection, c.m_Stream), c.m_Result) << c.m_Name;
    }

    // The unknown block's payload looks like a hardware block; skipping it leaves only the real one.
    AuxilaryDataCollection skipped;
    Load(skipped, Concat({ Block(9, { 0x02, 0x01, 0x00, 0x02, 0x00, 0x00, 0x01 }), Terminator }));
    EXPECT_EQ(skipped.GetHardwarePreferences().GetRegion(), AuxilaryDataHardwarePreferences::Region::PAL);
}

TEST(AuxilaryDataCollection, ShortPayloadsKeepDefaultsForWhatIsMissing)
{
    AuxilaryDataCollection collection;
    const Bytes stream = Concat({
        Block(1, { 1 }),
        Block(2, {}),
        Block(3, { 8, 5, 0, 0, 0, 6, 0 }),
        Block(4, { 2, 3, 0, 0, 0, 2, 0, 1, 0x41, 5, 0x42 }),
        Terminator,
    });
    EXPECT_TRUE(Load(collection, stream));
    EXPECT_EQ(collection.GetEditingPreferences().GetNotationMode(), AuxilaryDataEditingPreferences::NotationMode::Flat);
    EXPECT_EQ(collection.GetEditingPreferences().GetEventPosHighlightInterval(), 4);
    EXPECT_EQ(collection.GetHardwarePreferences().GetSIDModel(), AuxilaryDataHardwarePreferences::SIDModel::MOS8580);
    EXPECT_EQ(collection.GetPlayMarkers().GetPlayMarkerEventPosition(0), 5);
    EXPECT_EQ(collection.GetPlayMarkers().GetPlayMarkerEventPosition(1), 0);
    EXPECT_EQ(collection.GetTableText().GetText(3, 0), "A");
    EXPECT_EQ(collection.GetTableText().GetText(3, 1), "");
}

TEST(AuxilaryDataTableText, SetTextFillsEarlierRowsWithEmptyTexts)
{
    Editor::AuxilaryDataTableText texts;
    texts.SetText(1, 3, "d");
    EXPECT_EQ(texts.GenerateSaveData(), (Bytes { 1, 1, 0, 0, 0, 4, 0, 0, 0, 0, 1, 'd' }));

    texts.SetText(1, 1, "b");
    texts.SetText(1, 4, "e");
    EXPECT_EQ(texts.GetText(1, 1), "b");
    EXPECT_EQ(texts.GetText(1, 3), "d");
    EXPECT_EQ(texts.GetText(1, 4), "e");
    EXPECT_EQ(texts.GetText(1, 5), "");
}

TEST(AuxilaryDataDeathTest, BrokenPreconditionsStop)
{
    Editor::AuxilaryData terminator(Editor::AuxilaryData::Type::Undefined);
    EXPECT_DEATH(terminator.Reset(), "m_Type != Type::Undefined");

    Editor::AuxilaryDataTableText texts;
    texts.SetText(0, 0, std::string(256, 'y'));
    EXPECT_DEATH(texts.GenerateSaveData(), "text.size\\(\\) <= 0xFF");
}
