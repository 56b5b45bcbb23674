#include <gtest/gtest.h>

#include "runtime/editor/datasources/datasource_orderlist.h"
#include "runtime/editor/datasources/datasource_sequence.h"
#include "runtime/editor/datasources/datasource_table.h"
#include "runtime/editor/driver/driver_state.h"
#include "runtime/editor/driver/driver_utils.h"
#include "runtime/editor/screens/screen_edit_utils.h"
#include "support/driver_image_builder.h"
#include "support/test_memory.h"
#include "utils/c64file.h"

#include <random>

using Editor::DriverInfo;
using TestSupport::Bytes;

namespace
{
    // A complete test driver that also carries an auxiliary data stream, pointed at from init - 5.
    Bytes DriverWithAuxilaryData()
    {
        const TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout(16);
        TestSupport::DriverImageBuilder builder = TestSupport::BuildTestDriver(layout);
        builder.Poke(0x2500, { 0xA0, 0x00, 0x01, 0xA3, 0x02, 0xFF, 0x00 });
        builder.Poke(0x2900, { 0xC1, 0xA2, 0x83, 0x30, 0x80, 0x31, 0x7F });

        Editor::AuxilaryDataCollection collection;
        collection.GetTableText().SetText(0, 2, "lead");
        collection.GetTableText().SetText(1, 0, "vibrato");
        const Bytes start { 0 };
        auto stream = Utility::C64File::CreateFromData(0x5000, start.data(), 1);
        Utility::C64FileWriter writer(*stream, 0x5001, true);
        collection.Save(writer);
        builder.Poke(0x5001, Bytes(stream->GetData() + 1, stream->GetData() + stream->GetDataSize()));
        builder.Poke(static_cast<unsigned short>(layout.m_DriverCommon.m_InitAddress - 5), { 0x01, 0x50 });
        return builder.BuildPRG();
    }

    // Everything a song does with a freshly loaded driver, in its order: parse, load the auxiliary
    // data, copy the image into memory, prepare the music data, make the sources, and pack and
    // write every order list, sequence and table back. Returns whether the driver was valid.
    bool LoadAndRewrite(const Bytes& inPRG)
    {
        auto file = Utility::C64File::CreateFromPRGData(inPRG.data(), static_cast<unsigned int>(inPRG.size()));
        if (file == nullptr)
            return false;
        auto info = std::make_shared<DriverInfo>();
        info->Parse(*file);
        if (!info->IsValid())
            return false;

        Editor::AuxilaryDataCollection& auxilaryData = info->GetAuxilaryDataCollection();
        auxilaryData.Reset();
        Utility::C64FileReader pointerReader(*file, static_cast<unsigned short>(info->GetDriverCommon().m_InitAddress - 5));
        const unsigned short auxilaryAddress = pointerReader.ReadWord();
        if (auxilaryAddress != 0)
        {
            Utility::C64FileReader reader(*file, auxilaryAddress);
            auxilaryData.Load(reader);
        }

        TestSupport::TestMemory memory;
        memory.Write(file->GetTopAddress(), Bytes(file->GetData(), file->GetData() + file->GetDataSize()));
        memory->Lock();
        Editor::ScreenEditUtils::PrepareSequenceData(*info, *memory);
        Editor::ScreenEditUtils::PrepareSequencePointers(*info, *memory);
        memory->Unlock();

        Editor::DriverState state;
        std::vector<std::shared_ptr<Editor::DataSourceOrderList>> orderLists;
        std::vector<std::shared_ptr<Editor::DataSourceSequence>> sequences;
        Editor::ScreenEditUtils::PrepareOrderListsDataSources(*info, *memory, orderLists);
        Editor::ScreenEditUtils::PrepareSequenceDataSources(*info, state, *memory, sequences);

        for (auto& orderList : orderLists)
        {
            const Editor::DataSourceOrderList::PackResult packed = orderList->Pack();
            if (packed.m_DataLength <= 0)
                continue;
            orderList->SendPackedDataToBuffer(packed);
            memory->Lock();
            orderList->PushDataToSource();
            memory->Unlock();
        }
        for (auto& sequence : sequences)
        {
            if (sequence->GetLength() == 0)
                sequence->SetLength(1);
            const Editor::DataSourceSequence::PackResult packed = sequence->Pack();
            if (packed.m_DataLength <= 0)
                continue;
            sequence->SendPackedDataToBuffer(packed);
            memory->Lock();
            sequence->PushDataToSource();
            memory->Unlock();
        }
        for (const DriverInfo::TableDefinition& definition : info->GetTableDefinitions())
        {
            auto table = Editor::DriverUtils::CreateTableDataSource(definition, memory.Get());
            memory->Lock();
            table->PushDataToSource();
            memory->Unlock();
        }

        memory->Lock();
        const unsigned short end = Editor::DriverUtils::GetEndOfMusicDataAddress(*info, *memory);
        memory->Unlock();
        EXPECT_GT(end, info->GetTopAddress());
        return true;
    }
}

TEST(DamagedDriverLoad, IntactDriverLoadsWithItsAuxilaryData)
{
    EXPECT_TRUE(LoadAndRewrite(DriverWithAuxilaryData()));
}

TEST(DamagedDriverLoad, MutatedOrTruncatedImagesNeverCrash)
{
    const Bytes prg = DriverWithAuxilaryData();
    const size_t streamEnd = 2 + 0x150; // the descriptor stream lies well inside the first $150 bytes
    std::mt19937 random(4711);
    int validCount = 0;
    for (int round = 0; round < 300; ++round)
    {
        Bytes damaged = prg;
        const unsigned int kind = round % 3;
        if (kind == 0)
            damaged.resize(3 + random() % (damaged.size() - 3));
        const size_t from = kind == 1 ? 2 : 0x1500 - 0x1000 + 2;
        const int mutations = kind == 0 ? 0 : 1 + random() % 12;
        for (int i = 0; i < mutations; ++i)
        {
            const size_t at = from + random() % (kind == 1 ? streamEnd - from : damaged.size() - from);
            damaged[at] = static_cast<unsigned char>(random());
        }
        validCount += LoadAndRewrite(damaged) ? 1 : 0;
    }
    // Damage to the music data and the auxiliary data keeps many drivers loadable, so the
    // rewriting path above has been walked with damaged data too.
    EXPECT_GT(validCount, 50);
}
