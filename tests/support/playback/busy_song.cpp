/*
 * Parses the descriptor blocks of a driver image and writes song data into a copy of it, at the
 * addresses those blocks give. SongWriter holds the copy and sends each write through the bounds
 * check in Poke. A false from any step travels up and turns the result into nothing, so callers
 * don't get a half-written song. The busy song fills eight tables, then sequences and order lists;
 * the silent one changes at most the order lists.
 */
#include "support/playback/busy_song.h"

#include <memory>
#include <string>
#include <vector>

#include "runtime/editor/driver/driver_info.h"

namespace Playback
{
    namespace
    {
        using Rows = std::vector<std::vector<std::uint8_t>>;
        using TableDefinition = Editor::DriverInfo::TableDefinition;

        // Instrument 0: AD $09, SR $A0, hard restart with HR row 0 and the filter program started by
        // every note, filter, pulse and wave programs from row 0.
        const Rows Instruments = {{0x09, 0xA0, 0xC0, 0x00, 0x00, 0x00}};
        // Command 0: arpeggio stepping every frame from Arp row 0; command 1: vibrato, speed 2, depth 2.
        const Rows Commands = {{0x03, 0x00, 0x00}, {0x01, 0x02, 0x02}};
        // Pulse wave, then sawtooth an octave up, then an absolute note, looping.
        const Rows Wave = {{0x41, 0x00}, {0x21, 0x0C}, {0x41, 0xB0}, {0x7F, 0x00}};
        // Width $800, then up and down by $20 per frame for 64 frames each, looping.
        const Rows Pulse = {{0x88, 0x00, 0x00}, {0x00, 0x20, 0x40}, {0x0F, 0xE0, 0x40}, {0x7F, 0x00, 0x01}};
        // Low pass at $400 with resonance F on all voices, then sweeps, looping.
        const Rows Filter = {{0x94, 0x00, 0xF7}, {0x00, 0x10, 0x3F}, {0x0F, 0xF0, 0x3F}, {0x7F, 0x00, 0x01}};
        const Rows Arp = {{0x00}, {0x04}, {0x07}, {0x0C}, {0x70}};
        // Two frames per row.
        const Rows Tempo = {{0x01}};
        const Rows Init = {{0x00, 0x0F}};

        // Notes of eight rows (16 frames), each with instrument 0 and command inCommand, so that
        // the programs run for a while between the hard restarts.
        std::vector<std::uint8_t> BusySequence(std::uint8_t inCommand, std::uint8_t inFirstNote)
        {
            // The result is 50 bytes: one leading byte, sixteen events of three bytes and the end
            // byte $7F. Steps of 5 modulo 24 don't repeat within sixteen notes, so from $18 they
            // go $18, $1D, $22, $27, $2C, $19 and on. The first note must be low enough that
            // adding 23 stays below $7F.
            std::vector<std::uint8_t> bytes = {0x87};
            for (std::uint8_t step = 0; step < 16; ++step)
                bytes.insert(bytes.end(), {static_cast<std::uint8_t>(0xC0 + inCommand), 0xA0,
                                           static_cast<std::uint8_t>(inFirstNote + (step * 5) % 24)});
            bytes.push_back(0x7F);
            return bytes;
        }

        // Edits its own copy of the image, so the caller's driver stays unchanged. The driver info
        // is held only by reference and has to outlive the writer; both functions below keep it in
        // a local declared earlier.
        class SongWriter
        {
        public:
            SongWriter(const SongImage& inDriver, const Editor::DriverInfo& inInfo) : m_Image(inDriver), m_Info(inInfo) { }

            // Fills the first matching table from row 0 and leaves its remaining rows as they
            // were. It returns false when no table matches, when there are too many rows or when a
            // row has another width than the table, so a driver with a different layout is
            // refused.
            bool WriteTable(TableDefinition::TableType inType, const std::string& inName, const Rows& inRows)
            {
                for (const TableDefinition& table : m_Info.GetTableDefinitions())
                {
                    // Generic is shared by several tables, which only the name tells apart. The
                    // other types identify a table by themselves, and inName is not looked at.
                    const bool matches = inType == TableDefinition::Generic ? table.m_Name == inName : table.m_Type == inType;
                    if (!matches)
                        continue;
                    if (inRows.size() > table.m_RowCount)
                        return false;
                    for (std::size_t row = 0; row < inRows.size(); ++row)
                    {
                        if (inRows[row].size() != table.m_ColumnCount)
                            return false;
                        for (std::size_t column = 0; column < inRows[row].size(); ++column)
                        {
                            // The stride is the table's full size, not the number of rows given.
                            // With 32 rows and 6 columns, row 2 of column 3 is at 3 * 32 + 2 = 98
                            // when columns are stored one after the other, and at 2 * 6 + 3 = 15
                            // when rows are.
                            const std::size_t offset = table.m_DataLayout == TableDefinition::ColumnMajor
                                                           ? column * table.m_RowCount + row
                                                           : row * table.m_ColumnCount + column;
                            if (!Poke(table.m_Address + offset, {inRows[row][column]}))
                                return false;
                        }
                    }
                    return true;
                }
                return false;
            }

            bool WriteMusic()
            {
                const Editor::DriverInfo::MusicData& music = m_Info.GetMusicData();
                // The three sequences below are written by index, so the driver must have room for
                // that many.
                if (music.m_TrackCount < 3 || music.m_SequenceCount < 3)
                    return false;
                for (std::uint8_t sequence = 0; sequence < 3; ++sequence)
                {
                    // Sequences lie at equal steps of m_SequenceSize. The pointer tables hold low
                    // and high bytes apart: address $1A40 puts $40 into one and $1A into the
                    // other, at the same index.
                    const std::uint32_t address = music.m_Sequence00Address + sequence * music.m_SequenceSize;
                    // Sequence 1 gets the vibrato and the other two the arpeggio. Their first
                    // notes are an octave apart: $18, $24 and $30.
                    const std::uint8_t command = sequence == 1 ? 1 : 0;
                    if (!Poke(address, BusySequence(command, static_cast<std::uint8_t>(0x18 + 12 * sequence))) ||
                        !Poke(music.m_SequencePointersLowAddress + sequence, {static_cast<std::uint8_t>(address)}) ||
                        !Poke(music.m_SequencePointersHighAddress + sequence, {static_cast<std::uint8_t>(address >> 8)}))
                        return false;
                }
                for (std::uint8_t track = 0; track < music.m_TrackCount; ++track)
                {
                    const std::uint32_t address = music.m_OrderListTrack1Address + track * music.m_OrderListSize;
                    // Tracks beyond the third take the three sequences in turn again, so track 3
                    // plays sequence 0.
                    const std::uint8_t sequence = static_cast<std::uint8_t>(track % 3);
                    if (!Poke(address, {0xA0, sequence, 0xFF, 0x00}) ||
                        !Poke(music.m_OrderListPointersLowAddress + track, {static_cast<std::uint8_t>(address)}) ||
                        !Poke(music.m_OrderListPointersHighAddress + track, {static_cast<std::uint8_t>(address >> 8)}))
                        return false;
                }
                return true;
            }

            // Every order list ends after its first sequence.
            bool EndOrderLists()
            {
                // Only the start of each list changes. Pointers and sequence 0 stay as the driver
                // has them, so each track plays that sequence once.
                const Editor::DriverInfo::MusicData& music = m_Info.GetMusicData();
                for (std::uint8_t track = 0; track < music.m_TrackCount; ++track)
                    if (!Poke(music.m_OrderListTrack1Address + track * music.m_OrderListSize, {0xA0, 0x00, 0xFE}))
                        return false;
                return true;
            }

            const SongImage& Image() const { return m_Image; }

        private:
            bool Poke(std::uint32_t inAddress, const std::vector<std::uint8_t>& inBytes)
            {
                // The lower bound comes first because the unsigned subtraction would wrap for an
                // address below the load address. With $200 bytes loaded at $1000, a write at
                // $11FF may have one byte but not two.
                if (inAddress < m_Image.m_LoadAddress || inAddress - m_Image.m_LoadAddress + inBytes.size() > m_Image.m_Bytes.size())
                    return false;
                std::copy(inBytes.begin(), inBytes.end(), m_Image.m_Bytes.begin() + (inAddress - m_Image.m_LoadAddress));
                return true;
            }

            SongImage m_Image;
            const Editor::DriverInfo& m_Info;
        };
    }

    std::optional<SongImage> MakeBusySong(const SongImage& inDriver)
    {
        const std::unique_ptr<Editor::DriverInfo> info = ParseDriverInfo(inDriver);
        if (!info)
            return std::nullopt;

        SongWriter writer(inDriver, *info);
        // The first failing step skips the rest, and the partly written copy goes away with the
        // writer.
        const bool written = writer.WriteTable(TableDefinition::Instruments, {}, Instruments) &&
                             writer.WriteTable(TableDefinition::Commands, {}, Commands) &&
                             writer.WriteTable(TableDefinition::Generic, "Wave", Wave) &&
                             writer.WriteTable(TableDefinition::Generic, "Pulse", Pulse) &&
                             writer.WriteTable(TableDefinition::Generic, "Filter", Filter) &&
                             writer.WriteTable(TableDefinition::Generic, "Arp", Arp) &&
                             writer.WriteTable(TableDefinition::Generic, "Tempo", Tempo) &&
                             writer.WriteTable(TableDefinition::Generic, "Init", Init) && writer.WriteMusic();
        if (!written)
            return std::nullopt;
        return writer.Image();
    }

    std::optional<SongImage> MakeSilentSong(const SongImage& inDriver, bool inOrderListsLoop)
    {
        const std::unique_ptr<Editor::DriverInfo> info = ParseDriverInfo(inDriver);
        if (!info)
            return std::nullopt;
        SongWriter writer(inDriver, *info);
        // The looping case needs no write, as the lists already loop. The image is parsed in both
        // cases, so an invalid driver gives nothing either way.
        if (!inOrderListsLoop && !writer.EndOrderLists())
            return std::nullopt;
        return writer.Image();
    }
}
