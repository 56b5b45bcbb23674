#pragma once

// Converts a four-channel MOD module into music data for the driver through the song interface:
// three kept channels become the tracks, every order position one sequence per track.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "converter/command_roster.h"
#include "converter/mod_instruments.h"
#include "converter/mod_module.h"
#include "converter/mod_song_path.h"
#include "converter/song_values.h"

namespace QMR
{
    class Interface;
}

namespace Converter
{
    class Misc;

    class SourceMod final
    {
    public:
        // The highest note the conversion writes; a higher source note (transposed) plays as it.
        static constexpr unsigned char HighestNote = 0x5d;

        // Prints which driver the module is converted for. The diagnostic object is taken over
        // from the dispatcher; the conversion needs nothing of it.
        SourceMod(QMR::Interface* inInterface, Misc* inMisc, const unsigned char* inData, std::size_t inSize);
        ~SourceMod();

        // Converts the whole module, leaving out one channel (1 to 4) and transposing every note
        // by a number of half steps (0 to 128); inExtended selects the extended conversion (/x).
        // Ends the run on a fatal condition.
        void Convert(int inLeftOutChannel, int inTranspose, bool inExtended);

        void Unsupported(std::string_view inName);
        void AddToCommandRoster(unsigned char inCommand);

    private:
        using Event = std::array<unsigned char, 3>;
        using Events = std::vector<Event>;

        // What the rows of one sequence carry over to the next row.
        struct SequenceState
        {
            unsigned char m_EventCommand = QMR::EventValue::NoCommand;
            unsigned char m_CommandInForce = QMR::EventValue::NoCommand;
            unsigned char m_HoldNote = QMR::EventValue::NoteGoesOn;
            bool m_EffectRunning = false;
            bool m_SlidePlaced = false;
            unsigned char m_EffectMemory = 0;
            unsigned char m_LastInstrument = QMR::EventValue::NoInstrument;
        };

        void ReadModule();
        void SetUpTables();
        void PrintSetUp(int inLeftOutChannel, int inTranspose) const;
        void ConvertTracks(int inLeftOutChannel, int inTranspose);
        // The extended conversion: the rows as the song plays them, each run of consecutive rows
        // one sequence per track, the order lists looping to the loop point.
        void ConvertPlayedTracks(int inLeftOutChannel, int inTranspose);
        Events ConvertRun(int inChannel, const std::vector<ModSongPath::PlayedRow>& inRun, int inTranspose, std::vector<std::size_t>& outRowEvents);
        // Puts each speed the run's rows set onto one track as a tempo command.
        void PlaceTempoCommands(const std::vector<ModSongPath::PlayedRow>& inRun, const std::vector<int>& inChannels,
                                std::vector<Events>& ioEvents, const std::vector<std::vector<std::size_t>>& inRowEvents);
        int TempoTrack(const ModSongPath::PlayedRow& inRow, const std::vector<int>& inChannels, const std::vector<Events>& inEvents,
                       const std::vector<std::size_t>& inEventIndices) const;
        // The speed commands of the plain conversion's rows after the first, or 0 when none of
        // them changes the speed.
        int CountDroppedSpeedCommands() const;
        void Finish();

        Events ConvertSequence(int inChannel, int inPosition, int inTranspose);
        // Builds the event of one row; returns true when the row ends the sequence.
        bool ConvertRow(SequenceState& inState, int inChannel, int inPosition, int inRow, int inTranspose, Event& inEvent);
        void ConvertEffect(SequenceState& inState, const ModModule::Cell& inCell, unsigned char& inNote);
        void ConvertSlide(SequenceState& inState, const ModModule::Cell& inCell);
        void ConvertVibrato(SequenceState& inState, unsigned char inParameter);
        void ConvertVolume(SequenceState& inState, unsigned char inParameter, unsigned char& inNote);
        void ConvertSpeed(SequenceState& inState, const ModModule::Cell& inCell);
        // An effect column without a running effect: whatever ran ends on this row.
        static void EndEffect(SequenceState& inState, const ModModule::Cell& inCell);
        void DropCommand(SequenceState& inState, std::string_view inName);
        void PlaceCommand(SequenceState& inState, unsigned char inType, unsigned char inHigh, unsigned char inLow);
        void PlaceCommand(SequenceState& inState, const std::vector<unsigned char>& inRow);
        // The row's index in the command table, appended if it is not there yet.
        unsigned char CommandRowIndex(const std::vector<unsigned char>& inRow);
        // Looks at all four channels of a row: takes the first speed; true when it cuts the sequence.
        bool ScanRow(int inPattern, int inPosition, int inRow);
        int CompleteSequence(const Events& inEvents);
        // True when a channel of the row breaks or jumps (Bxx, Dxx).
        bool RowCuts(int inPattern, int inRow) const { return m_RowCuts[static_cast<std::size_t>(inPattern * ModModule::RowCount + inRow)] != 0; }

        QMR::Interface* m_Interface;
        const unsigned char* m_Data;
        std::size_t m_Size;

        std::unique_ptr<ModModule> m_Module;
        std::unique_ptr<ModInstruments> m_Instruments;
        // By pattern and row: RowCuts.
        std::vector<unsigned char> m_RowCuts;
        // The sample last named on each channel, and the channel of the row being converted.
        std::array<int, ModModule::ChannelCount> m_ChannelSample = {};
        int m_RowChannel = 0;
        // The samples whose instrument row is in the table: the row of a sample never changes.
        std::array<bool, ModModule::SampleCount + 1> m_InstrumentWritten = {};
        CommandRoster m_Roster;
        bool m_Extended = false;

        // Conversion-wide state of one Convert call.
        bool m_FirstSpeedTaken = false;
        bool m_CutNoticePrinted = false;
        int m_NextSequence = 1;
        // Sequences made so far that later ones may share, with their indices, in index order:
        // the full 64-event ones, and under the extended conversion all.
        std::vector<std::pair<int, Events>> m_SharedSequences;
        // The command rows of the tempo commands placed.
        std::vector<int> m_TempoCommands;
        // Rows handed to the tables, filled in place for each effect: a new vector each would
        // cost an allocation per row.
        std::vector<unsigned char> m_CommandRow = std::vector<unsigned char>(3);
        std::vector<std::vector<unsigned char>> m_ArpCluster = { { 0x00 }, { 0x00 }, { 0x00 }, { 0x70 } };
        // Where the command rows and arpeggio clusters placed so far went (a cluster by its
        // parameter, -1: not placed yet), so that each is searched for in its table once. The
        // tracks only append to these tables, and no match can run from the old rows into new
        // ones (a cluster's only 0x70 row is its last), so a row's first place stays its first.
        std::unordered_map<std::uint32_t, unsigned char> m_CommandRows;
        std::array<int, 256> m_ArpClusters = {};
    };
}
