#pragma once

// Reads back the order lists and sequences of a saved song file from its packed bytes,
// independently of the data sources that wrote them, for checks in tests.

#include "converter/qmr_interface.h"
#include "support/song_interface_setup.h"
#include "support/test_platform.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport
{
    class SongFileReader
    {
    public:
        using Entry = std::array<unsigned char, 2>;
        // Instrument, command and note, as the converters pass them: 0x80 no instrument,
        // 0x90 tie, else the instrument number; 0x80 no command, else the command index.
        using Event = std::array<unsigned char, 3>;

        // The song file's bytes (a PRG) and where its driver keeps the order lists and sequences.
        SongFileReader(std::vector<unsigned char> inFile, unsigned short inOrderListAddress, int inOrderListSize,
                       unsigned short inSequenceAddress, int inSequenceSize);

        // The entries of a track, the end entry last ({0xff, loop entry} or {0xfe, 0}).
        std::vector<Entry> OrderList(int inTrack) const;
        // The rows of a sequence, continuation rows spelt out.
        std::vector<Event> Sequence(int inIndex) const;

    private:
        unsigned char At(unsigned int inAddress) const;

        std::vector<unsigned char> m_File;
        unsigned short m_OrderListAddress;
        int m_OrderListSize;
        unsigned short m_SequenceAddress;
        int m_SequenceSize;
    };

    // A saved song file loaded again: its tables through the song interface, its row texts from
    // its auxiliary data, its order lists and sequences from the packed bytes.
    class LoadedSong
    {
    public:
        explicit LoadedSong(const std::string& inFileName);

        bool IsLoaded() const { return m_Reader != nullptr; }
        const QMR::Interface& GetSong() const { return m_Song; }
        const SongFileReader& GetReader() const { return *m_Reader; }
        const SavedSong& GetSavedSong() const { return *m_SavedSong; }

        // A row of the table of a kind; rows past the used ones are all zero.
        std::vector<unsigned char> TableRow(int inKind, int inRow) const;
        // The text the song file keeps for a row of the table of a kind.
        std::string RowText(int inKind, int inRow) const;

    private:
        TestPlatform m_Platform;
        QMR::Interface m_Song;
        std::unique_ptr<SavedSong> m_SavedSong;
        std::unique_ptr<SongFileReader> m_Reader;
    };
}
