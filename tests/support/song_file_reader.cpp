/*
 * Unpacks order lists and sequences straight from the bytes of a PRG, and loads a saved song both
 * through the song interface and from its raw file. SongFileReader turns addresses into file
 * offsets in At(), which throws for an address outside the file. LoadedSong takes the addresses
 * from the parsed driver info and sets its reader and saved song only when every step has
 * succeeded, so IsLoaded() must be true before GetReader(), GetSavedSong() or RowText() is used.
 */
#include "support/song_file_reader.h"

#include "support/temp_directory.h"

#include <algorithm>
#include <stdexcept>

namespace TestSupport
{
    SongFileReader::SongFileReader(std::vector<unsigned char> inFile, unsigned short inOrderListAddress, int inOrderListSize,
                                   unsigned short inSequenceAddress, int inSequenceSize)
        : m_File(std::move(inFile))
        , m_OrderListAddress(inOrderListAddress)
        , m_OrderListSize(inOrderListSize)
        , m_SequenceAddress(inSequenceAddress)
        , m_SequenceSize(inSequenceSize)
    {
    }

    unsigned char SongFileReader::At(unsigned int inAddress) const
    {
        if (m_File.size() < 2)
            throw std::out_of_range("song file without load address");
        const unsigned int load_address = m_File[0] | (m_File[1] << 8);
        // The 2 skips the load address itself: with load address 0x1000, address 0x1003 is at
        // offset 5. For an address below the load address the result is meaningless, which is why
        // the next line compares the addresses as well.
        const std::size_t offset = 2 + static_cast<std::size_t>(inAddress) - load_address;
        if (inAddress < load_address || offset >= m_File.size())
            throw std::out_of_range("address outside the song file");
        return m_File[offset];
    }

    std::vector<SongFileReader::Entry> SongFileReader::OrderList(int inTrack) const
    {
        const unsigned int slot = m_OrderListAddress + inTrack * m_OrderListSize;
        std::vector<Entry> entries;
        // Maps byte positions to entry indices. The loop target in the file is a byte position,
        // and transposition bytes take up a position without making an entry.
        std::vector<int> entry_at_position(m_OrderListSize, -1);
        unsigned char transposition = 0;
        for (int position = 0; position < m_OrderListSize; ++position)
        {
            const unsigned char value = At(slot + position);
            // A transposition byte gets the index of the entry that follows it. For a0 01 02 ff
            // 02, positions 0 to 3 map to 0, 0, 1, 2, so the loop to position 2 becomes entry 1.
            entry_at_position[position] = static_cast<int>(entries.size());
            if (value == 0xfe)
            {
                entries.push_back({ 0xfe, 0 });
                return entries;
            }
            if (value == 0xff)
            {
                // at() throws when the target lies outside the list's slot.
                const int target = entry_at_position.at(At(slot + position + 1));
                entries.push_back({ 0xff, static_cast<unsigned char>(target) });
                return entries;
            }
            // A transposition stays in force for all following entries until another one replaces
            // it.
            if (value >= 0x80)
                transposition = value;
            else
                entries.push_back({ transposition, value });
        }
        throw std::runtime_error("order list without end");
    }

    std::vector<SongFileReader::Event> SongFileReader::Sequence(int inIndex) const
    {
        const unsigned int slot = m_SequenceAddress + inIndex * m_SequenceSize;
        std::vector<Event> events;
        // Kept across events: an event without a duration byte uses the last one given.
        int duration = 0;
        for (int position = 0; position < m_SequenceSize;)
        {
            unsigned char value = At(slot + position++);
            if (value == 0x7f)
                return events;

            Event event = { 0x80, 0x80, 0 };
            // Up to three optional prefixes come before the note, in the order command,
            // instrument, duration. Each test that matches fetches the next byte, so the order of
            // the tests must stay as it is.
            if (value >= 0xc0)
            {
                event[1] = static_cast<unsigned char>(value - 0xc0);
                value = At(slot + position++);
            }
            if (value >= 0xa0)
            {
                event[0] = static_cast<unsigned char>(value - 0xa0);
                value = At(slot + position++);
            }
            if (value >= 0x80)
            {
                duration = value & 0x0f;
                // The low four bits count the extra rows, and bit 0x10 marks a tie, which
                // overrides an instrument read just before: 0x93 is a tie with 3 more rows.
                event[0] = (value & 0x10) != 0 ? 0x90 : event[0];
                value = At(slot + position++);
            }
            event[2] = value;
            events.push_back(event);
            // For a1 82 30 7f the result is {01, 80, 30} followed by two rows {80, 80, 7e}. After
            // note 0 the continuation rows hold 0 instead of 0x7e.
            for (int row = 0; row < duration; ++row)
                events.push_back({ 0x80, 0x80, static_cast<unsigned char>(value == 0 ? 0x00 : 0x7e) });
        }
        throw std::runtime_error("sequence without end");
    }

    // m_Song is given the address of m_Platform, so the platform must stay declared before it in
    // the class.
    LoadedSong::LoadedSong(const std::string& inFileName)
        : m_Song(&m_Platform)
    {
        if (!m_Song.LoadFile(inFileName))
            return;

        // Where the music data lies, from the song file's own descriptor blocks.
        std::vector<unsigned char> bytes = ReadWholeFile(inFileName);
        auto saved_song = std::make_unique<SavedSong>(bytes);
        if (!saved_song->IsValid() || !saved_song->HasLoadedAuxilaryData())
            return;
        const auto& music = saved_song->GetDriverInfo().GetMusicData();
        m_Reader = std::make_unique<SongFileReader>(std::move(bytes), music.m_OrderListTrack1Address, music.m_OrderListSize,
                                                    music.m_Sequence00Address, music.m_SequenceSize);
        m_SavedSong = std::move(saved_song);
    }

    std::vector<unsigned char> LoadedSong::TableRow(int inKind, int inRow) const
    {
        const QMR::Interface::Table table = m_Song.GetTable(inKind);
        std::vector<unsigned char> row(table.m_ColumnCount, 0);
        // Rows lie one after another in m_Bytes: with 6 columns, row 2 starts at byte 12.
        if (inRow < table.m_UsedRowCount)
            std::copy_n(table.m_Bytes.begin() + inRow * table.m_ColumnCount, table.m_ColumnCount, row.begin());
        return row;
    }

    std::string LoadedSong::RowText(int inKind, int inRow) const
    {
        // Row texts are filed under the table's ID, not its kind, so the kind is translated
        // through the interface first.
        return m_SavedSong->RowText(m_Song.GetTableData(inKind).m_ID, static_cast<unsigned int>(inRow));
    }
}
