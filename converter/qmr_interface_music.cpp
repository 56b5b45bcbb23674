#include "converter/qmr_interface.h"

#include "runtime/editor/auxilarydata/auxilary_data_collection.h"
#include "runtime/editor/datasources/datasource_orderlist.h"
#include "runtime/editor/datasources/datasource_sequence.h"
#include "runtime/editor/datasources/datasource_table.h"
#include "runtime/editor/driver/driver_info.h"
#include "runtime/editor/driver/driver_utils.h"
#include "runtime/emulation/cpumemory.h"
#include "utils/assertion.h"
#include "utils/c64file.h"
#include "utils/file_utils.h"

#include <algorithm>

namespace QMR
{
    namespace
    {
        constexpr unsigned char FirstInstrumentByte = 0xa0;
        constexpr unsigned char FirstCommandByte = 0xc0;
        // A file image ends at $FFFF at the latest: it can never hold the byte there.
        constexpr unsigned int FileImageEndLimit = 0xffff;

        // Packs, copies into the slot copy and writes into memory; false when packing failed or
        // the packed data exceeds the format's limit.
        template <typename DATA_SOURCE>
        bool PackAndPush(DATA_SOURCE& inSource, Emulation::CPUMemory& inCPUMemory)
        {
            const auto pack_result = inSource.Pack();
            if (pack_result.m_DataLength <= 0 || pack_result.m_DataLength > DATA_SOURCE::MaxPackedSize)
                return false;

            inSource.SendPackedDataToBuffer(pack_result);
            inCPUMemory.Lock();
            inSource.PushDataToSource();
            inCPUMemory.Unlock();
            return true;
        }

        void WriteWordAt(Utility::C64File& inFile, unsigned short inAddress, unsigned short inValue)
        {
            inFile[inAddress] = static_cast<unsigned char>(inValue & 0xff);
            inFile[static_cast<unsigned short>(inAddress + 1)] = static_cast<unsigned char>(inValue >> 8);
        }

        bool IsEmptyOrderList(Editor::DataSourceOrderList& inOrderList, unsigned char inEndMark)
        {
            const auto& entry = inOrderList[0];
            return inOrderList.GetLength() == 2 && entry.m_Transposition == inEndMark && entry.m_SequenceIndex == 0;
        }
    }

    bool Interface::AppendToSequence(int inSequenceIndex, const std::vector<unsigned char>& inBytes)
    {
        QMR_ASSERT(inBytes.size() == 3);
        const unsigned char instrument = inBytes[0];
        const unsigned char command = inBytes[1];
        const unsigned char note = inBytes[2];
        // The conditions are spelt in bytes: a failed one names the values it accepts.
        QMR_ASSERT(instrument < 0x20 || instrument == 0x80 || instrument == 0x90);
        QMR_ASSERT(command < 0x40 || command == 0x80);
        QMR_ASSERT(note < 0x70 || note == 0x7e);
        QMR_ASSERT(inSequenceIndex >= 0 && inSequenceIndex < static_cast<int>(m_Sequences.size()));

        Editor::DataSourceSequence& sequence = GetSequence(inSequenceIndex);
        const unsigned int length = sequence.GetLength();
        if (length >= Editor::DataSourceSequence::MaxEventCount)
            return false;

        sequence.SetLength(length + 1);
        auto& event = sequence[static_cast<int>(length)];
        event.m_Instrument = instrument < EventValue::InstrumentCount ? static_cast<unsigned char>(FirstInstrumentByte + instrument) : instrument;
        event.m_Command = command < EventValue::CommandCount ? static_cast<unsigned char>(FirstCommandByte + command) : command;
        event.m_Note = note;
        return true;
    }

    bool Interface::AppendToOrderList(int inTrack, std::vector<unsigned char> inBytes)
    {
        QMR_ASSERT(inBytes.size() == 2);
        QMR_ASSERT(inTrack < m_DriverDetails.m_TrackCount);
        const unsigned char sequence_index = inBytes[1];
        QMR_ASSERT(sequence_index < 0x80);
        QMR_ASSERT(inTrack >= 0);

        Editor::DataSourceOrderList& order_list = *m_OrderLists[inTrack];
        if (!order_list.CanIncreaseSize())
            return false;

        // The empty form's entry 0 is overwritten; otherwise the end entry moves up by one. Either
        // way the new entry lands just before the end entry.
        if (!IsEmptyOrderList(order_list, OrderListLoopMark))
        {
            order_list.IncreaseSize();
            const int length = static_cast<int>(order_list.GetLength());
            order_list[length - 1] = order_list[length - 2];
        }
        auto& entry = order_list[static_cast<int>(order_list.GetLength()) - 2];
        entry.m_Transposition = inBytes[0];
        entry.m_SequenceIndex = sequence_index;
        return true;
    }

    void Interface::EndOrderList(int inTrack, int inLoopEntry)
    {
        QMR_ASSERT(inTrack >= 0 && inTrack < m_DriverDetails.m_TrackCount);
        Editor::DataSourceOrderList& order_list = *m_OrderLists[inTrack];
        const int end_entry = static_cast<int>(order_list.GetLength()) - 1;
        QMR_ASSERT(end_entry >= 1 && !IsEmptyOrderList(order_list, OrderListLoopMark));
        QMR_ASSERT(inLoopEntry >= -1 && inLoopEntry < end_entry);

        auto& entry = order_list[end_entry];
        entry.m_Transposition = inLoopEntry >= 0 ? OrderListLoopMark : OrderListEndMark;
        entry.m_SequenceIndex = static_cast<unsigned char>(inLoopEntry >= 0 ? inLoopEntry : 0);
    }

    bool Interface::PushAllDataToMemory(bool inConvertWraps)
    {
        // The tables go first, as their edits would have gone before the music data; those the
        // wrap conversion rewrites are written by it, after the music data.
        WriteChangedTables(inConvertWraps);
        if (!PushOrderLists() || !PushSequences())
            return false;

        if (inConvertWraps)
            ConvertWrapTargets();
        return true;
    }

    bool Interface::PushOrderLists()
    {
        for (int track = 0; track < m_DriverDetails.m_TrackCount; ++track)
        {
            Editor::DataSourceOrderList& order_list = *m_OrderLists[track];
            if (IsEmptyOrderList(order_list, OrderListLoopMark))
            {
                auto& entry = order_list[0];
                entry.m_Transposition = NoTransposition;
                entry.m_SequenceIndex = 0;
            }
            if (!PackAndPush(order_list, *m_CPUMemory))
                return false;
        }
        return true;
    }

    bool Interface::PushSequences()
    {
        for (int index = 0; index < m_DriverDetails.m_SequenceCount; ++index)
        {
            // An empty sequence is written as the one event its source holds in place 0.
            Editor::DataSourceSequence& sequence = GetSequence(index);
            const bool is_empty = sequence.GetLength() == 0;
            if (is_empty)
                sequence.SetLength(1);
            const bool pushed = PackAndPush(sequence, *m_CPUMemory);
            if (is_empty)
                sequence.SetLength(0);
            if (!pushed)
                return false;
        }
        return true;
    }

    void Interface::ConvertWrapTargets()
    {
        for (int kind = 0; kind < TableKind::Count; ++kind)
        {
            IsTableSupported(kind, true);
            const WrapFormat& format = m_WrapFormats[kind];
            if (format.m_MarkerColumn < 0)
                continue;

            // Targets count from the first row of their cluster; a marker row ends a cluster.
            Editor::DataSourceTable& source = *m_Tables[kind].m_Table;
            const int column_count = source.GetColumnCount();
            const int used_row_count = GetLastUnusedRow(m_Tables[kind].m_Table);
            int cluster_start = 0;
            for (int row = 0; row < used_row_count; ++row)
            {
                const unsigned char marker = source[row * column_count + format.m_MarkerColumn];
                if (std::find(format.m_MarkerValues.begin(), format.m_MarkerValues.end(), marker) == format.m_MarkerValues.end())
                    continue;

                if (format.m_TargetColumn >= 0)
                {
                    unsigned char& target = source[row * column_count + format.m_TargetColumn];
                    target = static_cast<unsigned char>(((target & format.m_TargetMask) + cluster_start) & format.m_TargetMask);
                }
                cluster_start = row + 1;
            }
            PushTableToSource(m_Tables[kind]);
        }
    }

    bool Interface::SaveFile(const std::string& inFileName)
    {
        if (!m_DriverInfo->IsValid())
            return false;

        WriteChangedTables(false);
        const std::shared_ptr<Utility::C64File> song_file = CreateSongFile();
        return song_file != nullptr && IsLoadableSongFile(*song_file) && Utility::WriteFile(inFileName, song_file);
    }

    bool Interface::IsLoadableSongFile(const Utility::C64File& inSongFile)
    {
        // The song file is itself a driver image: whatever the music data and the two pointers
        // did to it, its description must still parse, or the file would never load again.
        Editor::DriverInfo song_info;
        song_info.Parse(inSongFile);
        return song_info.IsValid();
    }

    std::shared_ptr<Utility::C64File> Interface::CreateSongFile() const
    {
        const unsigned short top_address = m_DriverInfo->GetTopAddress();
        m_CPUMemory->Lock();
        const unsigned short end_address = Editor::DriverUtils::GetEndOfMusicDataAddress(*m_DriverInfo, *m_CPUMemory);
        m_CPUMemory->Unlock();

        // The pointers before the init routine must lie in the saved part, the auxiliary data
        // must be writable (texts a driver brought along may leave no room for the conversion's),
        // and the appended routine and auxiliary data must end below the highest address a file
        // image can hold.
        const unsigned int init_address = m_DriverInfo->GetDriverCommon().m_InitAddress;
        const auto& collection = m_DriverInfo->GetAuxilaryDataCollection();
        if (end_address <= top_address || init_address > end_address || !collection.CanSave()
            || end_address + Editor::DriverUtils::IRQRoutineSize + collection.GetSaveSize() > FileImageEndLimit)
            return nullptr;

        const unsigned short driver_part_size = static_cast<unsigned short>(end_address - top_address);
        m_CPUMemory->Lock();
        auto song_file = Utility::C64File::CreateFromMemory(*m_CPUMemory, top_address, driver_part_size);
        m_CPUMemory->Unlock();

        Utility::C64FileWriter writer(*song_file, end_address, true);
        const unsigned short irq_address = writer.GetWriteAddress();
        Editor::DriverUtils::InsertIRQ(*m_DriverInfo, writer);
        const unsigned short auxilary_data_address = writer.GetWriteAddress();
        collection.Save(writer);

        WriteWordAt(*song_file, init_address - IRQPointerOffset, irq_address);
        WriteWordAt(*song_file, init_address - AuxilaryDataPointerOffset, auxilary_data_address);
        return song_file;
    }
}
