/*
 * Reads a song file into plain tables, order lists and sequences that the verbs can use without
 * the editor's classes. The bytes are checked as a program image, laid out in an emulated C64
 * memory and decoded there through the editor's data sources. The checks run from the outside in:
 * size, identifier, driver description, routine addresses, order lists, end of the music data,
 * auxiliary data. Later steps depend on earlier ones, so their order matters. The first failure
 * returns null with a message that names the file, and the half-built song is dropped.
 */
#include "qmrtool/song_file.h"

#include <algorithm>
#include <cstdio>

#include "converter/qmr_interface.h"
#include "runtime/editor/datasources/datasource_orderlist.h"
#include "runtime/editor/datasources/datasource_sequence.h"
#include "runtime/editor/datasources/datasource_table.h"
#include "runtime/editor/driver/driver_state.h"
#include "runtime/editor/driver/driver_utils.h"
#include "runtime/emulation/cpumemory.h"
#include "utils/c64file.h"
#include "utils/file_utils.h"

namespace QMRTool
{
    namespace
    {
        // Two bytes of load address and at most the whole of C64 memory.
        constexpr int SongFileSizeLimit = 0x10002;
        // The word in front of the init routine that points at the auxiliary data.
        constexpr unsigned short AuxilaryDataPointerOffset = 5;
        // In an order list's end mark, this value where an entry has its transposition means that
        // the track loops.
        constexpr std::uint8_t LoopEnd = 0xFF;

        // Gives an address or index as the messages show it: 0x1000 with 4 digits becomes "$1000".
        std::string Hex(unsigned int inValue, int inDigits)
        {
            char text[8];
            std::snprintf(text, sizeof(text), "$%0*X", inDigits, inValue);
            return text;
        }

        std::string Quoted(const std::string& inPath) { return "\"" + inPath + "\""; }

        // The bytes of the file as a checked program image.
        bool ReadImage(const std::string& inPath, Playback::SongImage& outImage, std::string& outError)
        {
            std::unique_ptr<unsigned char[]> buffer;
            long long size = -1;  // stays -1 when the file is over the limit
            if (!Utility::ReadFile(inPath, SongFileSizeLimit, buffer, size))
            {
                outError = size < 0 ? Quoted(inPath) + " is not a song file: it is larger than C64 memory." : "Could not read " + Quoted(inPath) + ".";
                return false;
            }
            const std::vector<std::uint8_t> bytes(buffer.get(), buffer.get() + size);
            // The size test comes first because it guards both the two byte reads and the unsigned
            // subtraction. The address just past the end may be at most 0xFFFF: a file loading at
            // 0x1000 with 0xF000 bytes of data reaches 0x10000 and is refused. This also keeps the
            // data's length within the unsigned short that Load casts it to.
            if (bytes.size() > 2 && (bytes[0] | bytes[1] << 8) + bytes.size() - 2 > 0xFFFF)
            {
                outError = Quoted(inPath) + " is not a song file: it runs past the top of C64 memory.";
                return false;
            }
            const std::optional<Playback::SongImage> image = Playback::SongImage::FromPrg(bytes);
            // Two bytes are the least that Load needs, since it reads the identifier word without
            // a further size test.
            if (!image || image->m_Bytes.size() < 2)
            {
                outError = Quoted(inPath) + " is not a song file: it is too short to hold a driver.";
                return false;
            }
            outImage = *image;
            return true;
        }

        // Converted names keep the padding of their source: they end at the first zero byte,
        // and trailing spaces are dropped.
        std::string TrimmedName(std::string inName)
        {
            // When there is no zero byte, find gives npos, which min turns into the size, so
            // nothing is erased.
            inName.erase(std::min(inName.find('\0'), inName.size()));
            // For a name of spaces only, npos + 1 wraps round to 0 and the whole text goes.
            inName.erase(inName.find_last_not_of(' ') + 1);
            return inName;
        }

        // Copies one table out of the emulated memory and cuts off the empty rows at its end. The
        // full row count is kept beside the used one, because the tempo program wraps at the full
        // count.
        SongTable ReadTable(const Editor::DriverInfo::TableDefinition& inDefinition, Emulation::CPUMemory& inMemory)
        {
            SongTable table;
            table.m_Name = inDefinition.m_Name;
            table.m_ID = inDefinition.m_ID;
            table.m_ColumnCount = inDefinition.m_ColumnCount;
            table.m_RowCount = inDefinition.m_RowCount;
            // Tries every kind. If more than one fitted, the last would stand, and if none fits,
            // the kind keeps its initial value.
            for (int kind = 0; kind < QMR::TableKind::Count; ++kind)
            {
                if (QMR::IsTableOfKind(inDefinition, kind))
                    table.m_Kind = kind;
            }

            const std::shared_ptr<Editor::DataSourceTable> source = Editor::DriverUtils::CreateTableDataSource(inDefinition, &inMemory);
            const int cellCount = source->GetRowCount() * source->GetColumnCount();
            std::vector<std::uint8_t> cells(static_cast<std::size_t>(cellCount));
            for (int index = 0; index < cellCount; ++index)
                cells[static_cast<std::size_t>(index)] = (*source)[index];
            // Searching backwards finds the last cell in use; its distance from rend is its index
            // plus one, or 0 for a table of zeros.
            const auto lastUsed = std::find_if(cells.rbegin(), cells.rend(), [](std::uint8_t inCell) { return inCell != 0; });
            const int usedCells = static_cast<int>(cells.rend() - lastUsed);
            // Rounds up to whole rows, so a partly filled row is kept whole. With 2 columns and
            // the last non-zero cell at index 6, 7 cells are in use and make (7 + 1) / 2 = 4 rows.
            // A table without columns is set apart to avoid dividing by zero.
            table.m_UsedRowCount = table.m_ColumnCount == 0 ? 0 : (usedCells + table.m_ColumnCount - 1) / table.m_ColumnCount;
            cells.resize(static_cast<std::size_t>(table.m_UsedRowCount * table.m_ColumnCount));
            table.m_Bytes = std::move(cells);
            return table;
        }
    }

    std::unique_ptr<SongFile> SongFile::Load(const std::string& inPath, Foundation::IPlatform* inPlatform, std::string& outError)
    {
        std::unique_ptr<SongFile> song(new SongFile());
        song->m_Path = inPath;
        if (!ReadImage(inPath, song->m_Image, outError))
            return nullptr;

        const Playback::SongImage& image = song->m_Image;
        // The word is stored low byte first, so the data begins with the bytes 37 13.
        if ((image.m_Bytes[0] | (image.m_Bytes[1] << 8)) != Editor::DriverInfo::IdentifyingWord)
        {
            outError = Quoted(inPath) + " is not a song file: it does not begin with the driver identifier $1337.";
            return nullptr;
        }
        song->m_DriverInfo = Playback::ParseDriverInfo(image);
        if (song->m_DriverInfo == nullptr)
        {
            outError = Quoted(inPath) + " is not a song file: its driver description is missing or damaged.";
            return nullptr;
        }

        const auto file = Utility::C64File::CreateFromData(image.m_LoadAddress, image.m_Bytes.data(), static_cast<unsigned short>(image.m_Bytes.size()));
        // The address just past the last byte. Music data that ends exactly here still counts as
        // complete.
        const unsigned int fileEnd = image.m_LoadAddress + static_cast<unsigned int>(image.m_Bytes.size());
        const Editor::DriverInfo& info = *song->m_DriverInfo;
        const Editor::DriverInfo::DriverCommon& common = info.GetDriverCommon();
        // Both routines get the same test, and the name in each pair goes only into the message.
        // Without it the player could be sent to an address where the file has put no code.
        for (const auto& [routine, address] : {std::make_pair("init", common.m_InitAddress), std::make_pair("update", common.m_UpdateAddress)})
        {
            if (!file->IsInside(address))
            {
                outError = Quoted(inPath) + " is not a song file: its " + routine + " routine at " + Hex(address, 4) + " lies outside the file.";
                return nullptr;
            }
        }
        // A full 64 KB memory with the image at its load address lets the addresses in the driver
        // description be used unchanged. Bytes outside the image are not part of the song, which
        // is why the end of the music data is checked further down.
        Emulation::CPUMemory memory(0x10000, inPlatform);
        memory.Lock();
        memory.SetData(image.m_LoadAddress, image.m_Bytes.data(), static_cast<unsigned int>(image.m_Bytes.size()));
        memory.Unlock();

        for (const Editor::DriverInfo::TableDefinition& definition : info.GetTableDefinitions())
            song->m_Tables.push_back(ReadTable(definition, memory));
        const Editor::DriverInfo::MusicData& music = info.GetMusicData();
        const Editor::DriverState driverState;
        for (int track = 0; track < music.m_TrackCount; ++track)
        {
            // The tracks' order lists lie one after another, m_OrderListSize bytes apart: with a
            // size of 0x100, the third track's list starts 0x200 after the first.
            Editor::DataSourceOrderList source(&memory, static_cast<unsigned short>(music.m_OrderListTrack1Address + track * music.m_OrderListSize), music.m_OrderListSize);
            if (source.GetLength() == 0)
            {
                outError = Quoted(inPath) + " is damaged: the order list of track " + std::to_string(track + 1) + " has no end mark.";
                return nullptr;
            }
            SongOrderList orderList;
            // The last item is the end mark, not a sequence to play. The length is known to be at
            // least 1 here, so the subtraction cannot wrap.
            const unsigned int endIndex = source.GetLength() - 1;
            for (unsigned int index = 0; index < endIndex; ++index)
            {
                const Editor::DataSourceOrderList::Entry& entry = source[static_cast<int>(index)];
                // Refused here because the index is used below to work out a sequence's address;
                // one out of range would decode unrelated memory as notes.
                if (entry.m_SequenceIndex >= music.m_SequenceCount)
                {
                    outError = Quoted(inPath) + " is damaged: the order list of track " + std::to_string(track + 1) + " plays sequence " + Hex(entry.m_SequenceIndex, 2) + ", which its driver does not have.";
                    return nullptr;
                }
                orderList.m_Entries.push_back({entry.m_Transposition, entry.m_SequenceIndex});
            }
            const Editor::DataSourceOrderList::Entry& end = source[static_cast<int>(endIndex)];
            // In the end mark the sequence index holds the entry to loop to. It is stored as read,
            // without comparing it with the number of entries; TrackCursor makes that comparison
            // when it reaches the end.
            orderList.m_Loops = end.m_Transposition == LoopEnd;
            orderList.m_LoopEntry = orderList.m_Loops ? end.m_SequenceIndex : 0;
            song->m_OrderLists.push_back(orderList);
        }

        // The end address is worked out from the emulated memory itself, so the memory is locked
        // for the call.
        memory.Lock();
        const unsigned int musicEnd = Editor::DriverUtils::GetEndOfMusicDataAddress(info, memory);
        memory.Unlock();
        // Has to pass before the sequences are decoded below. They are read from the 64 KB memory,
        // where a missing tail would not show up as an error.
        if (musicEnd > fileEnd)
        {
            outError = Quoted(inPath) + " is truncated: its music data ends at " + Hex(musicEnd, 4) + ", past the end of the file at " + Hex(fileEnd, 4) + ".";
            return nullptr;
        }
        // With init at $1020 the pointer is read from $101B. A zero word means that the song has
        // no auxiliary data, which is not an error.
        const unsigned short auxilaryData = Utility::C64FileReader(*file, static_cast<unsigned short>(common.m_InitAddress - AuxilaryDataPointerOffset)).ReadWord();
        if (auxilaryData != 0)
        {
            Utility::C64FileReader reader(*file, auxilaryData);
            // The address is tested first, so loading is only tried from a place inside the file.
            if (!file->IsInside(auxilaryData) || !song->m_DriverInfo->GetAuxilaryDataCollection().Load(reader))
            {
                outError = Quoted(inPath) + " is damaged or truncated: its auxiliary data at " + Hex(auxilaryData, 4) + " does not read to its end.";
                return nullptr;
            }
        }

        // Has to follow the auxiliary data, where the names are stored. There is one name per used
        // row, so a name's index is its instrument's row; without an instrument table the list
        // stays empty.
        if (const SongTable* instruments = song->FindTable(QMR::TableKind::Instruments))
        {
            const Editor::AuxilaryDataTableText& texts = song->m_DriverInfo->GetAuxilaryDataCollection().GetTableText();
            for (int row = 0; row < instruments->m_UsedRowCount; ++row)
                song->m_InstrumentNames.push_back(TrimmedName(texts.GetText(instruments->m_ID, static_cast<unsigned int>(row))));
        }

        // Decodes just the sequences that some order list plays. Every entry therefore has its
        // sequence in the map, which SongClock relies on when it looks up each one.
        for (const SongOrderList& orderList : song->m_OrderLists)
        {
            for (const OrderListEntry& entry : orderList.m_Entries)
            {
                // A sequence played several times, or by several tracks, is decoded once and
                // shared.
                if (song->m_Sequences.count(entry.m_Sequence) != 0)
                    continue;
                // Sequences are found by index at a fixed spacing: with a size of 0x100, sequence
                // 5 starts 0x500 after sequence 0.
                Editor::DataSourceSequence sequence(&memory, info, driverState, entry.m_Sequence,
                                                    static_cast<unsigned short>(music.m_Sequence00Address + entry.m_Sequence * music.m_SequenceSize), music.m_SequenceSize);
                std::vector<SequenceRow> rows;
                // A sequence of length 0 is stored as an empty list of rows, and TrackCursor steps
                // over it.
                for (unsigned int index = 0; index < sequence.GetLength(); ++index)
                {
                    const Editor::DataSourceSequence::Event& event = sequence[static_cast<int>(index)];
                    rows.push_back({event.m_Instrument, event.m_Command, event.m_Note});
                }
                song->m_Sequences.emplace(entry.m_Sequence, std::move(rows));
            }
        }
        return song;
    }

    std::string SongFile::GetName() const
    {
        // Folders are cut off first, so a dot in a folder's name is not taken for the extension:
        // "my.songs/tune" gives "tune".
        const std::size_t slash = m_Path.find_last_of('/');
        std::string name = slash == std::string::npos ? m_Path : m_Path.substr(slash + 1);
        const std::size_t dot = name.find_last_of('.');
        // Only the last extension goes, so "tune.v2.qmr" gives "tune.v2". A name whose only dot is
        // its first character is kept whole.
        if (dot != std::string::npos && dot > 0)
            name.erase(dot);
        return name;
    }

    Playback::DriverEntryPoints SongFile::GetEntryPoints() const
    {
        const Editor::DriverInfo::DriverCommon& common = m_DriverInfo->GetDriverCommon();
        return {common.m_InitAddress, common.m_UpdateAddress};
    }

    // Gives the first table of the kind, or null if the driver has none, which callers must test.
    // The pointer leads into the song's own list and is valid only as long as the song exists.
    const SongTable* SongFile::FindTable(int inKind) const
    {
        const auto table = std::find_if(m_Tables.begin(), m_Tables.end(), [inKind](const SongTable& inTable) { return inTable.m_Kind == inKind; });
        return table == m_Tables.end() ? nullptr : &*table;
    }
}
