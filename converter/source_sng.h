#pragma once

// Converts a GoatTracker 2 song into the loaded driver's music data through the song interface,
// section by section in file order.

#include "converter/command_roster.h"
#include "converter/sng_song.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QMR
{
    class Interface;
}

namespace Converter
{
    class Misc;

    class SourceSng
    {
    public:
        // The diagnostic object is taken over from the dispatcher; the conversion needs nothing of it.
        SourceSng(QMR::Interface* inInterface, Misc* inMisc, const unsigned char* inData, std::size_t inSize);

        // The transposition is not used: the song keeps its own. inExtended selects the
        // extended conversion (/x).
        void Convert(int inTransposition, bool inExtended);

        void Unsupported(const std::string& inName);
        void AddToCommandRoster(unsigned char inCommand);

    private:
        // Each step reads its section and ends the run with the truncation error when it is cut off.
        void ConvertOrderLists(SngSong& inSong);
        void ConvertInstruments(SngSong& inSong);
        void ConvertWaveTable(SngSong& inSong);
        void ConvertPulseTable(SngSong& inSong);
        void ConvertFilterTable(SngSong& inSong);
        void CompactFilterTable();
        void ConvertSpeedTable(SngSong& inSong);
        void ConvertPatterns(SngSong& inSong);
        void Finish();

        // For the extended conversion, which plays wave table delays: a delay row of d frames
        // becomes d pause rows and the row that acts after them, so every pointer to a wave row
        // moves to where its row now begins (m_WaveRows). False, leaving the rows as they are,
        // when the table would not hold them.
        bool MapDelayRows(const SngTable& inTable);

        // Reads the next table and checks that the driver's table of inKind has room for its rows.
        SngTable ReadTable(SngSong& inSong, int inKind);
        // Ends the run with the table's "too complex" message unless the driver's table of inKind
        // has at least inRowCount rows.
        void EndUnlessRowsFit(int inKind, int inRowCount) const;

        QMR::Interface* m_Interface;
        const unsigned char* m_Data;
        std::size_t m_Size;
        CommandRoster m_Roster;
        bool m_Extended = false;

        // For the pattern rows: (attack/decay, sustain/release) of instruments 0 to n, speed rows 0 to m.
        std::vector<std::pair<unsigned char, unsigned char>> m_Envelopes;
        std::vector<std::pair<unsigned char, unsigned char>> m_Speeds;
        // The instrument rows 1 to n as written, and the converted wave row where each source
        // wave row 0 to 255 begins.
        std::vector<std::vector<unsigned char>> m_InstrumentRows;
        std::vector<unsigned char> m_WaveRows;
        int m_TempoCommandCount = 0;
        int m_DroppedTempoCount = 0;
    };
}
