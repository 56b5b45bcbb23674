#pragma once

// Turns GoatTracker 2 pattern rows into sequence events, placing the commands they use in the
// driver's command table and keeping the effect state that runs from row to row.

#include "converter/sng_song.h"

#include <string>
#include <utility>
#include <vector>

namespace QMR
{
    class Interface;
}

namespace Converter
{
    class CommandRoster;

    class SngPatternConverter
    {
    public:
        // A pair of bytes kept per instrument (attack/decay, sustain/release) or per speed row.
        using BytePair = std::pair<unsigned char, unsigned char>;

        // What the extended conversion (/x) changes: the tempo commands it places, and the rows
        // of the converted wave table where each source wave row (0 to 255) begins.
        struct Extended
        {
            bool m_On = false;
            std::vector<unsigned char> m_WaveRows;
        };

        // inEnvelopes: entries 0 to n; inSpeeds: entries 0 to m, m + 1 being the tie command row.
        SngPatternConverter(QMR::Interface& inInterface, CommandRoster& inRoster, std::vector<BytePair> inEnvelopes,
                            std::vector<BytePair> inSpeeds, Extended inExtended);

        void ConvertPattern(int inSequenceIndex, const SngPattern& inPattern);

        // The distinct tempo command rows placed (extended conversion only).
        int GetTempoCommandCount() const { return static_cast<int>(m_TempoCommands.size()); }
        // The tempo commands dropped that the extended conversion would keep, 0 when none of
        // them changes the tempo the song starts with.
        int GetDroppedTempoCount() const { return m_TempoChangeDropped ? m_DroppedTempoCount : 0; }

    private:
        // The effect last started, which a following row without command may have to stop.
        enum class Effect
        {
            None,
            SlideUp,
            SlideDown,
            Portamento,
            Vibrato
        };

        // One row as it becomes an event.
        struct Event
        {
            unsigned char m_Instrument;
            unsigned char m_Command;
            unsigned char m_Note;
        };

        unsigned char ConvertNote(unsigned char inNote);
        unsigned char ConvertInstrument(unsigned char inInstrument);
        void ConvertRowCommand(unsigned char inCommand, unsigned char inParameter, Event& ioEvent);
        void ConvertCommand(unsigned char inCommand, unsigned char inParameter, Event& ioEvent);

        void StopEffect(const Event& inEvent);
        void SlideUp(unsigned char inParameter);
        void Portamento(unsigned char inParameter, Event& ioEvent);
        void Tempo(unsigned char inParameter);
        void FunkTempo(unsigned char inParameter);
        void RecallFunkTempo();
        // A tempo command row for the whole song on this row.
        void PlaceTempo(unsigned char inForm, unsigned char inValue);
        // Warns about a tempo command the plain conversion drops; the note about dropped tempo
        // changes counts it when the extended conversion would keep it.
        void DropTempo(const std::string& inName, bool inKeptByExtended, bool inChangesTempo);
        void Unsupported(const std::string& inName);

        // Appends a command row and makes it the command in force.
        void Place(const std::vector<unsigned char>& inRow);
        // Appends a command row for this row only.
        void PlaceOnce(const std::vector<unsigned char>& inRow);
        unsigned char AppendCommandRow(const std::vector<unsigned char>& inRow);

        QMR::Interface& m_Interface;
        CommandRoster& m_Roster;
        const std::vector<BytePair> m_Envelopes;
        const std::vector<BytePair> m_Speeds;
        const unsigned char m_TieCommand;
        const Extended m_Extended;

        Effect m_Effect = Effect::None;
        bool m_FirstTempoTaken = false;
        // Tempo table row of the last funk tempo program, -1 before the first.
        int m_FunkProgram = -1;
        // A funk tempo with its speed row came before: F00/F01 have something to recall.
        bool m_FunkTempoSeen = false;
        std::vector<unsigned char> m_TempoCommands;
        unsigned char m_FirstTempo = 0;
        int m_DroppedTempoCount = 0;
        bool m_TempoChangeDropped = false;

        // Per pattern
        unsigned char m_Gate = 0;
        unsigned char m_LastInstrument = 0;
        unsigned char m_CommandInForce = 0;
        unsigned char m_EventCommand = 0;
        // The event command acts once (PlaceOnce): the extended conversion does not carry it on
        // to a row whose command it drops.
        bool m_EventCommandActsOnce = false;
    };
}
