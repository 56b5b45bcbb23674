/*
 * Turns a driver file into a song that is ready to be filled. LoadFile parses the file, copies its
 * image into the emulated 64 KB memory and sets up the order list and table sources over it; a
 * sequence source is built when it is first asked for. Later edits go to these sources and reach
 * memory when they are pushed. The steps build on each other: the driver info yields the details,
 * and the details yield the track, sequence and column counts that the later steps rely on.
 */
#include "converter/qmr_interface.h"

#include "runtime/editor/datasources/datasource_orderlist.h"
#include "runtime/editor/datasources/datasource_sequence.h"
#include "runtime/editor/datasources/datasource_table.h"
#include "runtime/editor/driver/driver_info.h"
#include "runtime/editor/driver/driver_utils.h"
#include "runtime/editor/screens/screen_edit_utils.h"
#include "runtime/emulation/cpumemory.h"
#include "utils/assertion.h"
#include "utils/c64file.h"
#include "utils/file_utils.h"

#include <algorithm>

namespace QMR
{
    namespace
    {
        constexpr unsigned int MemorySize = 0x10000;
        constexpr int DriverFileSizeLimit = 0x10000;

        // The driver version whose command types and wrap markers this interface knows.
        constexpr unsigned char KnownDriverVersionMajor = 11;

        // Kinds 2 to 8 name their table; kinds 0 and 1 match by table type.
        const char* const TableKindNames[TableKind::Count] = { nullptr, nullptr, "Wave", "Pulse", "Filter", "HR", "Arp", "Tempo", "Init" };
    }

    // m_Platform is declared before m_CPUMemory, so it is set by the time the memory is built with
    // it. The placeholder driver info keeps m_DriverInfo from being null before a load, as
    // SaveFile uses it without a null check.
    Interface::Interface(Foundation::IPlatform* inPlatform)
        : m_Platform(inPlatform)
        , m_CPUMemory(std::make_unique<Emulation::CPUMemory>(MemorySize, m_Platform))
        , m_DriverInfo(std::make_shared<Editor::DriverInfo>())
    {
    }

    // Defined here, where CPUMemory is a complete type: the header only forward-declares it, and
    // the unique_ptr needs the full type to delete it.
    Interface::~Interface() = default;

    bool Interface::LoadFile(const std::string& inFileName)
    {
        std::unique_ptr<unsigned char[]> buffer;
        long long size = 0;
        // A PRG file starts with a two-byte load address, so 2 bytes or fewer hold no program
        // data.
        if (!Utility::ReadFile(inFileName, DriverFileSizeLimit, buffer, size) || size <= 2)
            return false;

        const std::shared_ptr<Utility::C64File> file = Utility::C64File::CreateFromPRGData(buffer.get(), static_cast<unsigned int>(size));
        if (file == nullptr)
            return false;

        // Parsed into a separate object, so a file that is refused leaves the driver and song
        // loaded before it untouched. Once m_DriverInfo is replaced, the load no longer returns
        // false.
        auto driver_info = std::make_shared<Editor::DriverInfo>();
        driver_info->Parse(*file);
        if (!driver_info->IsValid())
            return false;

        m_DriverInfo = driver_info;
        LoadAuxilaryData(*file);
        ParseDriverDetails();

        m_CPUMemory->Lock();
        // Cleared first, so that addresses outside the file's range keep no bytes from an earlier
        // load.
        m_CPUMemory->Clear();
        m_CPUMemory->SetData(file->GetTopAddress(), file->GetData(), static_cast<unsigned int>(file->GetDataSize()));
        m_CPUMemory->Unlock();

        InitData();
        CreateTableSources();
        return true;
    }

    void Interface::LoadAuxilaryData(const Utility::C64File& inFile)
    {
        auto& collection = m_DriverInfo->GetAuxilaryDataCollection();
        collection.Reset();

        // The word 5 bytes before the init routine points to the auxiliary data; CreateSongFile
        // writes it to the same place. With init at $1000 it is read from $0ffb and $0ffc. A
        // pointer of 0 means there is none, and the collection stays reset.
        const unsigned short pointer_address = static_cast<unsigned short>(m_DriverInfo->GetDriverCommon().m_InitAddress - AuxilaryDataPointerOffset);
        const unsigned short auxilary_data_address = Utility::C64FileReader(inFile, pointer_address).ReadWord();
        if (auxilary_data_address == 0)
            return;

        Utility::C64FileReader reader(inFile, auxilary_data_address);
        collection.Load(reader);
    }

    std::string Interface::GetDriverName() const
    {
        return m_DriverDetails.m_DriverName;
    }

    void Interface::ParseDriverDetails()
    {
        const auto& descriptor = m_DriverInfo->GetDescriptor();
        const auto& music_data = m_DriverInfo->GetMusicData();
        m_DriverDetails.m_DriverName = descriptor.m_DriverName;
        m_DriverDetails.m_DriverVersionMajor = descriptor.m_DriverVersionMajor;
        m_DriverDetails.m_DriverVersionMinor = descriptor.m_DriverVersionMinor;
        m_DriverDetails.m_TrackCount = music_data.m_TrackCount;
        m_DriverDetails.m_SequenceCount = music_data.m_SequenceCount;

        for (int kind = 0; kind < TableKind::Count; ++kind)
        {
            const Editor::DriverInfo::TableDefinition* definition = FindTableDefinition(kind);
            m_DriverDetails.m_TableColumnCount[kind] = definition != nullptr ? definition->m_ColumnCount : 0;
        }

        // Must follow the column counts, which decide whether a wrap format fits. On a fresh
        // interface, another major version leaves the supported list empty and the marker columns
        // at -1.
        if (m_DriverDetails.m_DriverVersionMajor == KnownDriverVersionMajor)
            SetKnownDriverCommandsAndWrapFormats();
    }

    void Interface::SetKnownDriverCommandsAndWrapFormats()
    {
        // Assigned, not appended: types that AddExtraCommandTypes added earlier are dropped here,
        // so that call belongs after LoadFile.
        m_SupportedCommandTypes = { 0, 1, 2, 3, 8, 9, 10, 11, 15 };
        m_CommandTypeColumn = 0;
        m_CommandTypeMask = 0xff;

        // Marker column and target column per table kind.
        static const int wrap_columns[TableKind::Count][2] = {
            { -1, -1 }, { -1, -1 }, { 0, 1 }, { 0, 2 }, { 0, 2 }, { -1, -1 }, { -1, -1 }, { 0, -1 }, { -1, -1 }
        };
        for (int kind = 0; kind < TableKind::Count; ++kind)
        {
            // A table too narrow for its marker or target column is treated as having no markers.
            const int column_count = m_DriverDetails.m_TableColumnCount[kind];
            // A Pulse table of 2 columns has its marker column 0 but not its target column 2 (2 <
            // 2 fails), so both become -1. A missing table has 0 columns and fails at 0 < 0, so
            // ConvertWrapTargets skips it before touching its null source.
            const bool fits = wrap_columns[kind][0] < column_count && wrap_columns[kind][1] < column_count;
            WrapFormat& format = m_WrapFormats[kind];
            format.m_MarkerColumn = fits ? wrap_columns[kind][0] : -1;
            format.m_MarkerValues = { WrapMarker };
            format.m_TargetColumn = fits ? wrap_columns[kind][1] : -1;
            format.m_TargetMask = 0xff;
        }
    }

    bool IsTableOfKind(const Editor::DriverInfo::TableDefinition& inDefinition, int inKind)
    {
        // Instruments and commands are told by type and must return before the name comparison,
        // where their entries are null.
        if (inKind == TableKind::Instruments)
            return inDefinition.m_Type == Editor::DriverInfo::TableDefinition::Instruments;
        if (inKind == TableKind::Commands)
            return inDefinition.m_Type == Editor::DriverInfo::TableDefinition::Commands;
        if (inKind < 0 || inKind >= TableKind::Count)
            return false;
        return inDefinition.m_Name == TableKindNames[inKind];
    }

    // The first matching definition wins. The pointer leads into the list held by m_DriverInfo, so
    // it must not be kept past the next load; m_Tables holds copies of the fields instead.
    const Editor::DriverInfo::TableDefinition* Interface::FindTableDefinition(int inKind) const
    {
        const auto& definitions = m_DriverInfo->GetTableDefinitions();
        const auto definition = std::find_if(definitions.begin(), definitions.end(), [inKind](const auto& inDefinition) { return IsTableOfKind(inDefinition, inKind); });
        return definition != definitions.end() ? &*definition : nullptr;
    }

    // The record is a copy, but its m_Table shares the song's source: edits to the cells reach the
    // song, changes to the other fields do not. A kind out of range gives an empty record with a
    // null m_Table.
    Interface::TableData Interface::GetTableData(int inKind) const
    {
        if (inKind < 0 || inKind >= TableKind::Count)
            return {};
        return m_Tables[inKind];
    }

    void Interface::CreateTableSources()
    {
        for (int kind = 0; kind < TableKind::Count; ++kind)
        {
            // Reset before the lookup, so a kind this driver lacks keeps neither the source nor
            // the pending change of an earlier driver.
            m_Tables[kind] = {};
            m_TableChanged[kind] = false;
            const Editor::DriverInfo::TableDefinition* definition = FindTableDefinition(kind);
            if (definition == nullptr)
                continue;

            TableData& table_data = m_Tables[kind];
            table_data.m_Table = Editor::DriverUtils::CreateTableDataSource(*definition, m_CPUMemory.get());
            table_data.m_Type = definition->m_Type;
            table_data.m_ID = definition->m_ID;
            table_data.m_TextFieldSize = definition->m_TextFieldSize;
            table_data.m_Name = definition->m_Name;
            table_data.m_DataLayout = definition->m_DataLayout;
            table_data.m_EnableInsertDelete = definition->m_EnableInsertDelete;
            table_data.m_LayoutVertically = definition->m_LayoutVertically;
            table_data.m_InsertDeleteRuleID = definition->m_InsertDeleteRuleID;
            table_data.m_ActionRuleID = definition->m_ActionRuleID;
            table_data.m_ColorRuleID = definition->m_ColorRuleID;
            table_data.m_Address = definition->m_Address;
            table_data.m_ColumnCount = definition->m_ColumnCount;
            table_data.m_RowCount = definition->m_RowCount;
            table_data.m_VisibleRowCount = definition->m_VisibleRowCount;
        }
    }

    void Interface::InitData()
    {
        QMR_ASSERT(m_DriverInfo != nullptr);
        QMR_ASSERT(m_CPUMemory != nullptr);

        m_CPUMemory->Lock();
        Editor::ScreenEditUtils::PrepareSequenceData(*m_DriverInfo, *m_CPUMemory);
        Editor::ScreenEditUtils::PrepareSequencePointers(*m_DriverInfo, *m_CPUMemory);
        m_CPUMemory->Unlock();

        Editor::ScreenEditUtils::PrepareOrderListsDataSources(*m_DriverInfo, *m_CPUMemory, m_OrderLists);
        m_Sequences.assign(static_cast<std::size_t>(m_DriverDetails.m_SequenceCount), nullptr);

        for (int track = 0; track < m_DriverDetails.m_TrackCount; ++track)
        {
            Editor::DataSourceOrderList& order_list = *m_OrderLists[track];
            auto& entry = order_list[0];
            // In a list of length 2 this is the form IsEmptyOrderList recognises: the first append
            // overwrites entry 2 - 2 = 0 and entry 1 stays the end. A list of length 1 grows to 2
            // instead, the mark moves to entry 1 and the new entry again lands in 0.
            entry.m_Transposition = OrderListLoopMark;
            entry.m_SequenceIndex = 0;
            // A slot that held no order list leaves its source without entries; counting entry 0
            // keeps the end entry in the list, so that appends go in front of it.
            if (order_list.GetLength() == 0)
                order_list.IncreaseSize();
        }
    }

    // The index is not checked here: AppendToSequence asserts its range, and PushSequences counts
    // only up to the number of slots.
    Editor::DataSourceSequence& Interface::GetSequence(int inSequenceIndex)
    {
        // A slot's bytes stay as loaded until its sequence is pushed, as every other area that
        // is written lies apart from the sequence slots; so a source built on first use sees
        // what a source built at load would have. The song's sequences start out empty.
        std::shared_ptr<Editor::DataSourceSequence>& sequence = m_Sequences[static_cast<std::size_t>(inSequenceIndex)];
        if (sequence == nullptr)
        {
            sequence = Editor::ScreenEditUtils::CreateSequenceDataSource(*m_DriverInfo, m_DriverState, *m_CPUMemory, static_cast<unsigned int>(inSequenceIndex));
            // The source is built over the slot's loaded bytes, so without this the driver's own
            // events would come before the song's.
            sequence->SetLength(0);
        }
        return *sequence;
    }
}
