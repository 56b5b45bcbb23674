#include "converter/sng_pattern_converter.h"

#include "converter/command_roster.h"
#include "converter/qmr_interface.h"
#include "utils/assertion.h"

#include <algorithm>
#include <iostream>

namespace Converter
{
    namespace
    {
        using namespace QMR;

        // Source note bytes
        constexpr unsigned char FirstNote = 0x60;
        constexpr unsigned char LastNoteByte = 0xbf;
        constexpr unsigned char Rest = 0xbd;
        constexpr unsigned char KeyOff = 0xbe;
        constexpr unsigned char KeyOn = 0xbf;
        constexpr unsigned char HighestInstrument = 0x1f;
        constexpr unsigned char LastCommand = 0x0f;
        constexpr unsigned char FirstOneShotCommand = 0x05;

        // Speed values from this one on divide the speed instead of giving it.
        constexpr unsigned char DividedSpeed = 0x80;
        // Tempo parameters from 2 up to this one set the tempo for all channels; the extended
        // conversion takes those from 0x80 up as the tempos of one channel that they are.
        constexpr unsigned char LastSharedTempo = 0x82;
        constexpr unsigned char LastExtendedSharedTempo = 0x7f;
        constexpr unsigned char LastFunkRecall = 0x01;
        // The two forms of the tempo command: hold one row length, or restart the tempo program.
        constexpr unsigned char TempoHold = 0x00;
        constexpr unsigned char TempoProgram = 0x01;
        constexpr unsigned char LongestTempo = 0x7e;

        // The tempo table value of a row that lasts inFrames frames (at least one).
        unsigned char TempoValue(unsigned char inFrames)
        {
            return inFrames <= 1 ? 0 : std::min<unsigned char>(static_cast<unsigned char>(inFrames - 1), LongestTempo);
        }

        bool IsNoteEvent(unsigned char inNote) { return inNote >= EventValue::FirstNote && inNote <= EventValue::LastNote; }

        // The vibrato depth for a speed table right byte: the larger the byte, the shallower.
        unsigned char VibratoDepth(unsigned char inSpeed)
        {
            struct Step
            {
                unsigned char m_Below;
                unsigned char m_Depth;
            };
            static constexpr Step steps[] = { { 1, 8 }, { 2, 7 }, { 4, 6 }, { 7, 5 }, { 10, 4 }, { 18, 3 }, { 40, 2 } };
            for (const Step& step : steps)
            {
                if (inSpeed < step.m_Below)
                    return step.m_Depth;
            }
            // 40 to 79 give 1, and so does everything above, where the table's 0 is read as 1.
            return 1;
        }
    }

    SngPatternConverter::SngPatternConverter(QMR::Interface& inInterface, CommandRoster& inRoster, std::vector<BytePair> inEnvelopes,
                                             std::vector<BytePair> inSpeeds, Extended inExtended)
        : m_Interface(inInterface)
        , m_Roster(inRoster)
        , m_Envelopes(std::move(inEnvelopes))
        , m_Speeds(std::move(inSpeeds))
        , m_TieCommand(static_cast<unsigned char>(m_Speeds.size()))
        , m_Extended(std::move(inExtended))
    {
        QMR_ASSERT(!m_Envelopes.empty());
        QMR_ASSERT(!m_Speeds.empty());
        QMR_ASSERT(m_Extended.m_WaveRows.size() == 256);
    }

    void SngPatternConverter::ConvertPattern(int inSequenceIndex, const SngPattern& inPattern)
    {
        m_Gate = EventValue::NoteOff;
        m_LastInstrument = 0;
        m_CommandInForce = EventValue::NoCommand;
        m_EventCommand = EventValue::NoCommand;
        m_EventCommandActsOnce = false;

        // One buffer carries every event: a new one each would cost an allocation per row.
        std::vector<unsigned char> eventBytes(3);
        for (int row = 0; row < inPattern.ConvertedRowCount(); ++row)
        {
            const unsigned char* bytes = inPattern.Row(row);
            const unsigned char command = bytes[2];

            // A row keeps the event command of the row before unless its own command sets one;
            // the extended conversion does not let a tempo or table index command act twice so.
            if (m_Extended.m_On && m_EventCommandActsOnce)
                m_EventCommand = EventValue::NoCommand;
            m_EventCommandActsOnce = false;

            Event event;
            event.m_Note = ConvertNote(bytes[0]);
            event.m_Instrument = ConvertInstrument(bytes[1]);
            ConvertRowCommand(command, bytes[3], event);
            event.m_Command = m_EventCommand;

            eventBytes = { event.m_Instrument, event.m_Command, event.m_Note };
            const bool appended = m_Interface.AppendToSequence(inSequenceIndex, eventBytes);
            QMR_ASSERT(appended);
            if (command != 0)
                m_Roster.AddToCommandRoster(command);
        }
    }

    unsigned char SngPatternConverter::ConvertNote(unsigned char inNote)
    {
        // Bytes that are no note at all are read as rests.
        const unsigned char note = inNote < FirstNote || inNote > LastNoteByte ? Rest : inNote;
        switch (note)
        {
        case Rest:
            return m_Gate;
        case KeyOff:
            m_Gate = EventValue::NoteOff;
            return EventValue::NoteOff;
        case KeyOn:
            m_Gate = EventValue::NoteGoesOn;
            return EventValue::NoteGoesOn;
        default:
            m_Gate = EventValue::NoteGoesOn;
            return static_cast<unsigned char>(note - FirstNote);
        }
    }

    unsigned char SngPatternConverter::ConvertInstrument(unsigned char inInstrument)
    {
        // Numbers of instruments the song does not have select none.
        const int instrument_count = static_cast<int>(m_Envelopes.size()) - 1;
        const unsigned char instrument = inInstrument > instrument_count || inInstrument > HighestInstrument ? 0 : inInstrument;
        if (instrument == 0 || instrument == m_LastInstrument)
            return EventValue::NoInstrument;

        m_LastInstrument = instrument;
        return instrument;
    }

    void SngPatternConverter::ConvertRowCommand(unsigned char inCommand, unsigned char inParameter, Event& ioEvent)
    {
        // The commands from 5xy on act once, and the slide, portamento or vibrato before them
        // goes on underneath: under /x the next row without a command still ends it.
        const Effect running = m_Effect;
        ConvertCommand(inCommand, inParameter, ioEvent);
        if (m_Extended.m_On && inCommand >= FirstOneShotCommand)
            m_Effect = running;
    }

    void SngPatternConverter::ConvertCommand(unsigned char inCommand, unsigned char inParameter, Event& ioEvent)
    {
        if (inCommand > LastCommand)
            return;

        // Commands 1 to 4 take their speed from the speed table; a row it does not have means no command.
        const bool uses_speed = inCommand >= 1 && inCommand <= 4;
        if (uses_speed && inParameter >= m_Speeds.size())
            return;
        const BytePair speed = uses_speed ? m_Speeds[inParameter] : BytePair(0, 0);

        switch (inCommand)
        {
        case 0x0:
            StopEffect(ioEvent);
            return;
        case 0x1:
            if (speed.first >= DividedSpeed)
                return Unsupported("1xx (Hi-fi slide up with divisor)");
            return SlideUp(inParameter);
        case 0x2:
        {
            if (speed.first >= DividedSpeed)
                return Unsupported("2xx (Hi-fi slide down with divisor)");
            const unsigned short down = static_cast<unsigned short>(-(speed.first * 256 + speed.second));
            Place({ CommandType::Slide, static_cast<unsigned char>(down >> 8), static_cast<unsigned char>(down & 0xff) });
            m_Effect = Effect::SlideDown;
            return;
        }
        case 0x3:
            if (inParameter != 0 && speed.first >= DividedSpeed)
                return Unsupported("3xx (Hi-fi portamento with divisor)");
            return Portamento(inParameter, ioEvent);
        case 0x4:
            Place({ CommandType::Vibrato, static_cast<unsigned char>(speed.first + 1), VibratoDepth(speed.second) });
            m_Effect = Effect::Vibrato;
            return;
        case 0x5:
            PlaceOnce({ CommandType::Adsr, inParameter, m_Envelopes[m_LastInstrument].second });
            return;
        case 0x6:
            PlaceOnce({ CommandType::Adsr, m_Envelopes[m_LastInstrument].first, inParameter });
            return;
        case 0x7:
            return Unsupported("7xy (Set waveform)");
        case 0x8:
            PlaceOnce({ CommandType::WaveIndex, 0x00, m_Extended.m_WaveRows[inParameter] });
            return;
        case 0x9:
            return Unsupported("9xy (Pulse table index)");
        case 0xa:
            PlaceOnce({ CommandType::FilterIndex, 0x00, inParameter });
            return;
        case 0xb:
            return Unsupported("Bxy (Filter control)");
        case 0xc:
            return Unsupported("Cxy (Filter cutoff)");
        case 0xd:
            return Unsupported("Dxy (Master volume)");
        case 0xe:
            return FunkTempo(inParameter);
        default:
            return Tempo(inParameter);
        }
    }

    void SngPatternConverter::StopEffect(const Event& inEvent)
    {
        const bool note_sounds_on = inEvent.m_Note == EventValue::NoteOff || inEvent.m_Note == EventValue::NoteGoesOn;
        switch (m_Effect)
        {
        case Effect::SlideUp:
        case Effect::SlideDown:
            // A slide stops with a slide of speed 0 on a row without a new note.
            m_EventCommand = m_CommandInForce = note_sounds_on ? 0 : EventValue::NoCommand;
            m_Effect = note_sounds_on ? Effect::None : m_Effect;
            return;
        case Effect::Portamento:
            m_EventCommand = m_CommandInForce = m_TieCommand;
            m_Effect = Effect::None;
            return;
        case Effect::Vibrato:
            m_EventCommand = m_CommandInForce = note_sounds_on ? m_TieCommand : EventValue::NoCommand;
            m_Effect = note_sounds_on ? Effect::None : m_Effect;
            return;
        case Effect::None:
            m_EventCommand = m_CommandInForce = EventValue::NoCommand;
            return;
        }
    }

    void SngPatternConverter::SlideUp(unsigned char inParameter)
    {
        // Slides up keep the source's numbering: speed row j is command row j.
        const BytePair speed = m_Speeds[inParameter];
        m_Interface.EditTableRow(TableKind::Commands, inParameter, { CommandType::Slide, speed.first, speed.second });
        m_EventCommand = inParameter == m_CommandInForce ? EventValue::NoCommand : inParameter;
        m_CommandInForce = inParameter;
        m_Effect = Effect::SlideUp;
    }

    void SngPatternConverter::Portamento(unsigned char inParameter, Event& ioEvent)
    {
        if (inParameter == 0)
        {
            // Without a speed the new note is tied to the old one instead of gliding.
            if (!IsNoteEvent(ioEvent.m_Note))
                return;
            m_Effect = Effect::None;
            if (ioEvent.m_Instrument == EventValue::NoInstrument)
            {
                ioEvent.m_Instrument = EventValue::TiedNote;
                m_EventCommand = m_CommandInForce = EventValue::NoCommand;
            }
            return;
        }

        if (ioEvent.m_Instrument == EventValue::NoInstrument && IsNoteEvent(ioEvent.m_Note))
            ioEvent.m_Instrument = EventValue::TiedNote;
        const BytePair speed = m_Speeds[inParameter];
        Place({ CommandType::Portamento, speed.first, speed.second });
        m_Effect = Effect::Portamento;
    }

    void SngPatternConverter::Tempo(unsigned char inParameter)
    {
        if (inParameter <= LastFunkRecall)
            return RecallFunkTempo();
        if (inParameter > (m_Extended.m_On ? LastExtendedSharedTempo : LastSharedTempo))
            return Unsupported("F83-FFF (Set tempo in solo channel only)");

        // The extended conversion places every tempo on its row; the first one also sets the
        // tempo the song starts with.
        const unsigned char speed = static_cast<unsigned char>(inParameter - 1);
        if (m_Extended.m_On)
            PlaceTempo(TempoHold, speed);
        if (m_FirstTempoTaken)
        {
            if (!m_Extended.m_On)
                DropTempo("F03-F7F (Additional tempo changes)", inParameter <= LastExtendedSharedTempo, inParameter != m_FirstTempo);
            return;
        }

        m_Interface.EditTableRow(TableKind::Tempo, 0, { speed });
        std::cout << "First tempo command with speed " << static_cast<int>(inParameter) << " set as speed " << static_cast<int>(speed)
                  << " in the \"" << m_Interface.GetCommandName(CommandType::Tempo) << "\" table.\n" << std::flush;
        m_FirstTempoTaken = true;
        m_FirstTempo = inParameter;
        m_Effect = Effect::None;
    }

    void SngPatternConverter::FunkTempo(unsigned char inParameter)
    {
        // Like the other commands that read the speed table, a row it does not have gives none.
        const bool has_speeds = inParameter != 0 && inParameter < m_Speeds.size();
        m_FunkTempoSeen = m_FunkTempoSeen || has_speeds;
        if (!m_Extended.m_On)
            return DropTempo("Exx (Funk tempo)", has_speeds, true);
        if (!has_speeds)
            return;

        // The two speeds alternate row by row, the left one first, from the row that carries it.
        const BytePair speeds = m_Speeds[inParameter];
        const int program = m_Interface.AppendToTable(
            TableKind::Tempo, std::vector<std::vector<unsigned char>>{ { TempoValue(speeds.first) }, { TempoValue(speeds.second) }, { WrapMarker } });
        m_FunkProgram = program;
        PlaceTempo(TempoProgram, static_cast<unsigned char>(program));
    }

    void SngPatternConverter::RecallFunkTempo()
    {
        // The program of the funk tempo converted last; before any, there is nothing to recall.
        if (!m_Extended.m_On)
            return DropTempo("F00-F01 (Recall funk tempo)", m_FunkTempoSeen, true);
        if (m_FunkProgram < 0)
            return Unsupported("F00-F01 (Recall funk tempo)");
        PlaceTempo(TempoProgram, static_cast<unsigned char>(m_FunkProgram));
    }

    void SngPatternConverter::PlaceTempo(unsigned char inForm, unsigned char inValue)
    {
        PlaceOnce({ CommandType::Tempo, inForm, inValue });
        if (m_EventCommand != EventValue::NoCommand &&
            std::find(m_TempoCommands.begin(), m_TempoCommands.end(), m_EventCommand) == m_TempoCommands.end())
            m_TempoCommands.push_back(m_EventCommand);
    }

    void SngPatternConverter::DropTempo(const std::string& inName, bool inKeptByExtended, bool inChangesTempo)
    {
        if (inKeptByExtended)
        {
            ++m_DroppedTempoCount;
            m_TempoChangeDropped = m_TempoChangeDropped || inChangesTempo;
        }
        Unsupported(inName);
    }

    void SngPatternConverter::Unsupported(const std::string& inName)
    {
        m_Roster.Unsupported(inName);
        m_Effect = Effect::None;
    }

    void SngPatternConverter::Place(const std::vector<unsigned char>& inRow)
    {
        const unsigned char row = AppendCommandRow(inRow);
        m_EventCommand = row == m_CommandInForce ? EventValue::NoCommand : row;
        m_CommandInForce = row;
    }

    void SngPatternConverter::PlaceOnce(const std::vector<unsigned char>& inRow)
    {
        m_EventCommand = AppendCommandRow(inRow);
        m_EventCommandActsOnce = true;
        m_Effect = Effect::None;
    }

    unsigned char SngPatternConverter::AppendCommandRow(const std::vector<unsigned char>& inRow)
    {
        // A row the driver cannot play gives no command.
        const int row = m_Interface.AppendToTable(TableKind::Commands, inRow);
        return row < 0 ? EventValue::NoCommand : static_cast<unsigned char>(row);
    }
}
