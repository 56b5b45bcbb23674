#pragma once

// A song file read back for inspection and playing: its program image, its driver description,
// the used part of every table, the instrument names, the order lists and the sequences they
// play. Loading checks everything the other parts rely on and says what is wrong otherwise.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "playback/song_image.h"
#include "runtime/editor/driver/driver_info.h"

namespace Foundation
{
    class IPlatform;
}

namespace QMRTool
{
    struct SongTable
    {
        std::string m_Name;
        int m_Kind = -1;          // QMR::TableKind, -1 for a table of no known kind
        int m_ID = 0;
        int m_ColumnCount = 0;
        int m_RowCount = 0;
        int m_UsedRowCount = 0;   // up to the last row that holds anything but zeros
        std::vector<std::uint8_t> m_Bytes;  // the used rows, row by row

        std::uint8_t Cell(int inRow, int inColumn) const
        {
            return inRow < m_UsedRowCount ? m_Bytes[static_cast<std::size_t>(inRow * m_ColumnCount + inColumn)] : 0;
        }
    };

    struct OrderListEntry
    {
        std::uint8_t m_Transposition = 0xA0;  // 0xA0 + half steps
        std::uint8_t m_Sequence = 0;
    };

    struct SongOrderList
    {
        std::vector<OrderListEntry> m_Entries;  // without the end entry
        bool m_Loops = false;                   // $FF end: plays on from m_LoopEntry; $FE: the track stops
        int m_LoopEntry = 0;
    };

    // One row of a sequence, continuation rows spelt out.
    struct SequenceRow
    {
        std::uint8_t m_Instrument = 0x80;  // 0x80 none, 0x90 tied, 0xA0 + n instrument n
        std::uint8_t m_Command = 0x80;     // 0x80 none, 0xC0 + n command n
        std::uint8_t m_Note = 0;           // 0x00 gate off, 0x01-0x6F note, 0x7E the note goes on
    };

    class SongFile
    {
    public:
        // The file read and checked; on failure null, with outError set to the message's text
        // (without the "ERROR: " in front).
        static std::unique_ptr<SongFile> Load(const std::string& inPath, Foundation::IPlatform* inPlatform, std::string& outError);

        const std::string& GetPath() const { return m_Path; }
        // The file name without its folders and its extension.
        std::string GetName() const;

        const Playback::SongImage& GetImage() const { return m_Image; }
        const Editor::DriverInfo& GetDriverInfo() const { return *m_DriverInfo; }
        Playback::DriverEntryPoints GetEntryPoints() const;

        const std::vector<SongTable>& GetTables() const { return m_Tables; }
        // The table of a QMR::TableKind; null when the driver has none.
        const SongTable* FindTable(int inKind) const;
        // Instrument names by instrument row, for the used rows of the instrument table.
        const std::vector<std::string>& GetInstrumentNames() const { return m_InstrumentNames; }

        int GetTrackCount() const { return static_cast<int>(m_OrderLists.size()); }
        const SongOrderList& GetOrderList(int inTrack) const { return m_OrderLists[static_cast<std::size_t>(inTrack)]; }
        // The sequences the order lists play, by index.
        const std::map<int, std::vector<SequenceRow>>& GetSequences() const { return m_Sequences; }
        const std::vector<SequenceRow>& GetSequence(int inIndex) const { return m_Sequences.at(inIndex); }

    private:
        SongFile() = default;

        std::string m_Path;
        Playback::SongImage m_Image;
        std::unique_ptr<Editor::DriverInfo> m_DriverInfo;
        std::vector<SongTable> m_Tables;
        std::vector<std::string> m_InstrumentNames;
        std::vector<SongOrderList> m_OrderLists;
        std::map<int, std::vector<SequenceRow>> m_Sequences;
    };
}
