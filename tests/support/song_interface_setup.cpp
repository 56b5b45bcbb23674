/*
 * Loads a driver into a song interface by way of a file, saves the song, and opens saved bytes
 * again for inspection. Load() and Save() share one file counter, so each call works on a new name
 * in the temporary directory. SavedSong does its parsing in the constructor, and its queries then
 * read the driver info, the memory image or the file. The constructor returns early on a file it
 * cannot use, so IsValid() must be true before the contents are queried.
 */
#include "support/song_interface_setup.h"

#include "runtime/editor/datasources/datasource_orderlist.h"
#include "runtime/editor/datasources/datasource_sequence.h"
#include "runtime/emulation/cpumemory.h"
#include "runtime/editor/auxilarydata/auxilary_data_collection.h"
#include "utils/c64file.h"

namespace TestSupport
{
    SongInterfaceSetup::SongInterfaceSetup()
        : m_Interface(&m_Platform)
    {
    }

    SongInterfaceSetup::~SongInterfaceSetup() = default;

    bool SongInterfaceSetup::Load(const Bytes& inDriverPRG)
    {
        const std::string name = m_Directory.WriteFile("driver" + std::to_string(m_FileCount++) + ".prg", inDriverPRG);
        return m_Interface.LoadFile(name);
    }

    bool SongInterfaceSetup::Load(const TestDriverLayout& inLayout)
    {
        return Load(BuildTestDriver(inLayout).BuildPRG());
    }

    Bytes SongInterfaceSetup::Save()
    {
        const std::string name = m_Directory.PathOf("song" + std::to_string(m_FileCount++) + ".qmr");
        if (!m_Interface.SaveFile(name))
            return {};
        return ReadWholeFile(name);
    }

    // The memory image gets the address of m_Platform, so the platform must stay declared before
    // it. Its size of 0x10000 covers the whole 16-bit address range.
    SavedSong::SavedSong(const Bytes& inPRG)
        : m_File(Utility::C64File::CreateFromPRGData(inPRG.data(), static_cast<unsigned int>(inPRG.size())))
        , m_DriverInfo(std::make_shared<Editor::DriverInfo>())
        , m_CPUMemory(std::make_unique<Emulation::CPUMemory>(0x10000, &m_Platform))
    {
        // The driver info exists even without a file, but stays unparsed, and the auxiliary data
        // flag stays false.
        if (m_File == nullptr)
            return;

        m_DriverInfo->Parse(*m_File);
        if (!m_DriverInfo->IsValid())
            return;

        const unsigned short init_address = m_DriverInfo->GetDriverCommon().m_InitAddress;
        // The word five bytes before init holds the address of the auxiliary data: with init at
        // 0x1000 it is read from 0x0ffb.
        const unsigned short auxilary_data_address = Utility::C64FileReader(*m_File, static_cast<unsigned short>(init_address - 5)).ReadWord();
        Utility::C64FileReader reader(*m_File, auxilary_data_address);
        m_HasLoadedAuxilaryData = m_DriverInfo->GetAuxilaryDataCollection().Load(reader);

        m_CPUMemory->Lock();
        // The file's data goes to its own top address, so the addresses in the driver info can be
        // used on the image unchanged.
        m_CPUMemory->SetData(m_File->GetTopAddress(), m_File->GetData(), static_cast<unsigned int>(m_File->GetDataSize()));
        m_CPUMemory->Unlock();
    }

    // Defined here because the header only forward-declares Emulation::CPUMemory, and destroying
    // the unique_ptr needs the complete type.
    SavedSong::~SavedSong() = default;

    bool SavedSong::IsValid() const
    {
        // The file is tested first, since without one the driver info was never parsed.
        return m_File != nullptr && m_DriverInfo->IsValid();
    }

    std::vector<SavedSong::Entry> SavedSong::OrderList(int inTrack) const
    {
        const auto& music_data = m_DriverInfo->GetMusicData();
        // Tracks lie in consecutive slots of equal size: from 0x2000 with size 0x100, track 2
        // starts at 0x2200. The source is made anew for each call, so nothing carries over between
        // queries.
        Editor::DataSourceOrderList source(m_CPUMemory.get(), static_cast<unsigned short>(music_data.m_OrderListTrack1Address + inTrack * music_data.m_OrderListSize), music_data.m_OrderListSize);
        std::vector<Entry> entries;
        for (unsigned int index = 0; index < source.GetLength(); ++index)
        {
            const auto& entry = source[static_cast<int>(index)];
            entries.push_back({ entry.m_Transposition, entry.m_SequenceIndex });
        }
        return entries;
    }

    std::vector<SavedSong::Event> SavedSong::Sequence(int inIndex) const
    {
        const auto& music_data = m_DriverInfo->GetMusicData();
        Editor::DataSourceSequence source(m_CPUMemory.get(), *m_DriverInfo, m_DriverState, static_cast<unsigned char>(inIndex),
                                          static_cast<unsigned short>(music_data.m_Sequence00Address + inIndex * music_data.m_SequenceSize), music_data.m_SequenceSize);
        std::vector<Event> events;
        for (unsigned int index = 0; index < source.GetLength(); ++index)
        {
            const auto& event = source[static_cast<int>(index)];
            // Puts the fields in the order instrument, command, note, the same as
            // SongFileReader::Event, so that both readings can be compared directly.
            events.push_back({ event.m_Instrument, event.m_Command, event.m_Note });
        }
        return events;
    }

    std::string SavedSong::RowText(int inTableID, unsigned int inRow) const
    {
        return m_DriverInfo->GetAuxilaryDataCollection().GetTableText().GetText(inTableID, inRow);
    }

    // Indexes the file by address, not by offset from its start, and dereferences m_File, so a
    // file must have been created.
    Bytes SavedSong::BytesAt(unsigned short inAddress, unsigned int inCount) const
    {
        Bytes bytes;
        for (unsigned int offset = 0; offset < inCount; ++offset)
            bytes.push_back((*m_File)[inAddress + static_cast<int>(offset)]);
        return bytes;
    }
}
