/*
 * Converts a MOD song into driver tables, sequences and order lists through the song interface.
 * Convert reads the module, fills the fixed table rows and then takes one of two routes: position
 * by position in the plain conversion, or along the rows as they are played in the extended one.
 * Both send their cells through ConvertRow, whose SequenceState carries the running effect from
 * row to row, and both end in CompleteSequence, which reuses an equal sequence where it may.
 * Finish must come last, because it settles command 0 and packs the data.
 */
#include "converter/source_mod.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>

#include "converter/qmr_interface.h"
#include "utils/assertion.h"
#include "utils/run_end.h"

namespace Converter
{
    namespace
    {
        using namespace QMR;

        // Sequences are numbered from 1 up to this value, so a number always fits the one byte it
        // has in an order list entry.
        constexpr int HighestSequence = 126;
        // Effect F sets the speed with parameters 0x01 to 0x1f; the parameters above that are a
        // BPM tempo.
        constexpr int FirstSpeedLimit = 0x1f;

        // Vibrato depth byte by depth nibble: the driver shifts the semitone step right by it
        // (8 or more: no vibrato), so deeper MOD vibratos take smaller shifts; depth 0 gives
        // none, and the deepest nibbles, which would need shifts below 1, all take 1.
        constexpr unsigned char VibratoDepths[16] = { 0xf7, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x01,
                                                      0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01 };

        // Names of the effects that have no driver command, by effect number.
        const char* DroppedEffectName(unsigned char inEffect)
        {
            // Effects 0 to 4, B, C, D and F have branches of their own in ConvertEffect, so of the
            // sixteen effect numbers only E reaches the default here.
            switch (inEffect)
            {
            case 0x5: return "5xy (Portamento + Volume slide)";
            case 0x6: return "6xy (Vibrato + Volume slide)";
            case 0x7: return "7xy (Tremolo)";
            case 0x8: return "8xx (Set panning position)";
            case 0x9: return "9xx (Set sample offset)";
            case 0xa: return "Axx (Volume slide)";
            default: return "E#x (Extended command)";
            }
        }

        // A frequency speed of 30 per parameter step, as the high and low byte of a 16-bit value.
        std::pair<unsigned char, unsigned char> PitchSpeed(unsigned int inStep, bool inDownwards)
        {
            // Subtracting from 0x10000 gives the two's complement: step 1 downwards is 0xffe2,
            // returned as 0xff and 0xe2, while step 0x10 upwards is 480, returned as 0x01 and
            // 0xe0. The largest step, 255, makes 7650, so an upward speed stays clear of the sign
            // bit.
            const unsigned int speed = inDownwards ? 0x10000u - 30u * inStep : 30u * inStep;
            return { static_cast<unsigned char>((speed >> 8) & 0xff), static_cast<unsigned char>(speed & 0xff) };
        }
    }

    // Keeps the pointer to the source data without copying it. Nothing is read from it until
    // Convert runs, so the buffer has to live at least that long.
    SourceMod::SourceMod(QMR::Interface* inInterface, Misc*, const unsigned char* inData, std::size_t inSize)
        : m_Interface(inInterface)
        , m_Data(inData)
        , m_Size(inSize)
        , m_Roster(CommandRoster::Source::Mod)
    {
        QMR_ASSERT(m_Interface != nullptr);
        std::cout << "Converting to \"" << m_Interface->GetDriverName() << "\" now." << std::endl;
    }

    SourceMod::~SourceMod() = default;

    void SourceMod::Unsupported(std::string_view inName)
    {
        m_Roster.Unsupported(inName);
    }

    void SourceMod::AddToCommandRoster(unsigned char inCommand)
    {
        m_Roster.AddToCommandRoster(inCommand);
    }

    void SourceMod::Convert(int inLeftOutChannel, int inTranspose, bool inExtended)
    {
        QMR_ASSERT(inLeftOutChannel >= 1 && inLeftOutChannel <= ModModule::ChannelCount);
        QMR_ASSERT(inTranspose >= 0 && inTranspose <= 128);

        // What ConvertRow, ScanRow and CompleteSequence carry from one sequence to the next is
        // cleared here and below, before the first row is converted.
        m_Extended = inExtended;
        m_FirstSpeedTaken = false;
        m_CutNoticePrinted = false;
        m_NextSequence = 1;
        m_SharedSequences.clear();
        m_TempoCommands.clear();

        // The module has to be read first, since the instruments are built from it. SetUpTables
        // has to run before any row is converted, because it claims the first two command rows.
        ReadModule();
        m_Instruments = std::make_unique<ModInstruments>(*m_Interface, *m_Module, m_Extended);
        m_ChannelSample = {};
        m_InstrumentWritten = {};
        m_CommandRows.clear();
        // -1 marks an arpeggio parameter whose cluster is not in the table yet.
        m_ArpClusters.fill(-1);
        SetUpTables();
        PrintSetUp(inLeftOutChannel, inTranspose);
        for (int sample = 1; sample <= ModModule::SampleCount; ++sample)
            m_Interface->EditTableRowText(TableKind::Instruments, sample, m_Module->GetSampleName(sample));
        if (m_Extended)
            ConvertPlayedTracks(inLeftOutChannel, inTranspose);
        else
            ConvertTracks(inLeftOutChannel, inTranspose);
        Finish();
    }

    void SourceMod::ReadModule()
    {
        // Only the instruments designed under /x are made from the sample data.
        m_Module = std::make_unique<ModModule>(m_Data, m_Size, m_Extended);

        const int storedLength = m_Module->GetStoredSongLength();
        if (storedLength > ModModule::OrderTableSize)
            std::cerr << "WARNING: MOD song length " << storedLength << " is above 128; converting the first 128 positions." << std::endl;

        // This test stands before the loop below, which is the first to read cells.
        if (!m_Module->IsComplete())
        {
            std::cerr << "\nERROR: The source file is truncated or damaged." << std::endl;
            Utility::EndFailedRun();
        }

        // Every track reads each row's cut: found once here, not once per channel.
        m_RowCuts.assign(static_cast<std::size_t>(m_Module->GetPatternCount() * ModModule::RowCount), 0);
        // The entry at pattern * RowCount + row is set when a channel holds effect B or D there.
        // The left-out channel counts too, so a jump on it shortens the kept tracks as well and
        // they stay equally long.
        for (std::size_t index = 0; index < m_RowCuts.size(); ++index)
        {
            const ModModule::Cell* cells = m_Module->GetRow(static_cast<int>(index) / ModModule::RowCount, static_cast<int>(index) % ModModule::RowCount);
            for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
                m_RowCuts[index] |= cells[channel].m_Effect == 0xb || cells[channel].m_Effect == 0xd;
        }
    }

    // Command rows 0 and 1 must be the first two appended: EndEffect and ConvertSlide write these
    // numbers straight into events without looking them up. Row 0 gets 0xff bytes for now because
    // a blank row would not count as used, and the next row appended would take its place.
    void SourceMod::SetUpTables()
    {
        // Speed 6 until a first speed command says otherwise.
        m_Interface->EditTableRow(TableKind::Tempo, 0, { 0x05 });
        // Command 0 is held until the end, when it becomes a slide of speed 0 that stops slides.
        m_Interface->AppendToTable(TableKind::Commands, std::vector<unsigned char>{ CommandType::Slide, 0xff, 0xff });
        // Command 1 is an immediate portamento, which ends arpeggio and vibrato on the note.
        m_Interface->AppendToTable(TableKind::Commands, std::vector<unsigned char>{ CommandType::Portamento, 0x80, 0x00 });
        // The one waveform all instruments play, at wave index 0.
        m_Interface->AppendToTable(TableKind::Wave, std::vector<std::vector<unsigned char>>{ { 0x11, 0x00 }, { WrapMarker, 0x00 } });
    }

    void SourceMod::PrintSetUp(int inLeftOutChannel, int inTranspose) const
    {
        std::cout << "Ignoring MOD channel [" << inLeftOutChannel << "] thus converting ";
        for (int channel = 1; channel <= ModModule::ChannelCount; ++channel)
        {
            if (channel != inLeftOutChannel)
                std::cout << "[" << channel << "]";
        }
        std::cout << " to QMR.\n" << std::flush;

        if (inLeftOutChannel == ModModule::ChannelCount)
            std::cout << "Use the /l:<number> switch if you want to ignore a different channel.\n" << std::flush;

        if (inTranspose != 0)
            std::cout << "The notes will be transposed +" << inTranspose << " halfsteps in the QMR version.\n" << std::flush;
        else
            std::cout << "The notes will not be transposed; use the /t:<number> switch to do that.\n" << std::flush;
    }

    // Gives every track one order list entry per song position. The positions of a channel are
    // converted in song order, which lets m_ChannelSample carry its last sample number from one
    // position to the next.
    void SourceMod::ConvertTracks(int inLeftOutChannel, int inTranspose)
    {
        int track = 0;
        for (int channel = 1; channel <= ModModule::ChannelCount; ++channel)
        {
            if (channel == inLeftOutChannel)
                continue;

            for (int position = 0; position < m_Module->GetSongLength(); ++position)
            {
                const int index = CompleteSequence(ConvertSequence(channel, position, inTranspose));
                m_Interface->AppendToOrderList(track, { NoTransposition, static_cast<unsigned char>(index) });
            }
            // Tracks close up over the left-out channel: without channel 2, channel 1 goes to
            // track 0 and channel 3 to track 1.
            ++track;
        }
    }

    // Cuts the played rows into runs and makes one sequence per kept channel from each run. All
    // tracks get their entry for a run together, so one entry number, and one loop point, holds
    // for all of them.
    void SourceMod::ConvertPlayedTracks(int inLeftOutChannel, int inTranspose)
    {
        const ModSongPath path(*m_Module);
        if (path.GetEnding() == ModSongPath::Ending::TooLong)
        {
            std::cerr << "\nERROR: Song is too complex; played through, it needs more than the " << ModSongPath::RunLimit
                      << " order list entries available for Quenmar." << std::endl;
            Utility::EndFailedRun();
        }

        std::vector<int> channels;
        for (int channel = 1; channel <= ModModule::ChannelCount; ++channel)
        {
            if (channel != inLeftOutChannel)
                channels.push_back(channel);
        }

        const std::vector<ModSongPath::PlayedRow>& rows = path.GetRows();
        int entry = 0;
        int loopEntry = -1;
        for (std::size_t begin = 0; begin < rows.size(); ++entry)
        {
            std::size_t end = begin + 1;
            while (end < rows.size() && !rows[end].m_StartsRun)
                ++end;
            // The loop point is an entry number, so it is found only where the loop row begins a
            // run. With runs beginning at rows 0, 64 and 96 and loop row 64, loopEntry becomes 1;
            // a song that does not loop keeps -1.
            if (path.GetEnding() == ModSongPath::Ending::Loops && static_cast<std::size_t>(path.GetLoopRow()) == begin)
                loopEntry = entry;

            const std::vector<ModSongPath::PlayedRow> run(rows.begin() + static_cast<std::ptrdiff_t>(begin), rows.begin() + static_cast<std::ptrdiff_t>(end));
            std::vector<Events> events;
            events.reserve(channels.size());
            std::vector<std::vector<std::size_t>> rowEvents(channels.size());
            for (std::size_t track = 0; track < channels.size(); ++track)
                events.push_back(ConvertRun(channels[track], run, inTranspose, rowEvents[track]));
            // Tempo commands wait until every track of the run is converted, since TempoTrack
            // compares the tracks' commands. They must be in place before CompleteSequence
            // compares and writes the events.
            PlaceTempoCommands(run, channels, events, rowEvents);
            for (std::size_t track = 0; track < channels.size(); ++track)
            {
                const int index = CompleteSequence(events[track]);
                m_Interface->AppendToOrderList(static_cast<int>(track), { NoTransposition, static_cast<unsigned char>(index) });
            }
            begin = end;
        }

        // Without a played row no entry was appended, and the order lists are left without an end.
        if (rows.empty())
            return;
        for (std::size_t track = 0; track < channels.size(); ++track)
            m_Interface->EndOrderList(static_cast<int>(track), loopEntry);
    }

    // Converts one channel over one run and records in outRowEvents where each played row's first
    // event stands. Three rows with 0, 2 and 0 extra rows give five events and the indices 0, 1
    // and 4.
    SourceMod::Events SourceMod::ConvertRun(int inChannel, const std::vector<ModSongPath::PlayedRow>& inRun, int inTranspose, std::vector<std::size_t>& outRowEvents)
    {
        // Each run starts with a fresh state, so no effect or instrument of the run before is
        // taken to be still in force. The channel's last sample number does carry over, in
        // m_ChannelSample.
        SequenceState state;
        // Sized once: grown an event at a time, these vectors took most of a conversion's
        // allocations.
        std::size_t eventCount = inRun.size();
        for (const ModSongPath::PlayedRow& played : inRun)
            eventCount += static_cast<std::size_t>(played.m_ExtraRows);
        Events events;
        events.reserve(eventCount);
        outRowEvents.reserve(outRowEvents.size() + inRun.size());
        for (const ModSongPath::PlayedRow& played : inRun)
        {
            Event event;
            ConvertRow(state, inChannel, played.m_Position, played.m_Row, inTranspose, event);
            outRowEvents.push_back(events.size());
            events.push_back(event);
            // A delayed row lasts longer: its note goes on without a new attack.
            events.insert(events.end(), static_cast<std::size_t>(played.m_ExtraRows), Event { EventValue::NoInstrument, EventValue::NoCommand, EventValue::NoteGoesOn });
        }
        return events;
    }

    void SourceMod::PlaceTempoCommands(const std::vector<ModSongPath::PlayedRow>& inRun, const std::vector<int>& inChannels,
                                       std::vector<Events>& ioEvents, const std::vector<std::vector<std::size_t>>& inRowEvents)
    {
        for (std::size_t row = 0; row < inRun.size(); ++row)
        {
            const int speed = inRun[row].m_Speed;
            // Speed 0 marks a played row that sets no speed.
            if (speed == 0)
                continue;
            // The value stored is the speed minus one, as in row 0 of the tempo table: speed 6
            // becomes 0x05. A negative index means the table refused the row, and the tempo change
            // is then left out.
            const int command = m_Interface->AppendToTable(TableKind::Commands, std::vector<unsigned char>{ CommandType::Tempo, 0x00, static_cast<unsigned char>(speed - 1) });
            if (command < 0)
                continue;
            // Keeps each command number once, for the count that Finish prints.
            if (std::find(m_TempoCommands.begin(), m_TempoCommands.end(), command) == m_TempoCommands.end())
                m_TempoCommands.push_back(command);

            std::vector<std::size_t> eventIndices;
            for (const std::vector<std::size_t>& rowEvents : inRowEvents)
                eventIndices.push_back(rowEvents[row]);
            const int track = TempoTrack(inRun[row], inChannels, ioEvents, eventIndices);
            // Byte 1 of an event is its command. Going through eventIndices puts the tempo on the
            // first event of the row, not on one of its extra rows.
            ioEvents[static_cast<std::size_t>(track)][eventIndices[static_cast<std::size_t>(track)]][1] = static_cast<unsigned char>(command);
        }
    }

    int SourceMod::TempoTrack(const ModSongPath::PlayedRow& inRow, const std::vector<int>& inChannels, const std::vector<Events>& inEvents,
                              const std::vector<std::size_t>& inEventIndices) const
    {
        // By preference: the channel whose speed command wins, when it is kept; a kept channel
        // whose own speed command lost; any other track, the rightmost first. The first of them
        // whose event has no command takes it; failing that the first one's command gives way.
        const int trackCount = static_cast<int>(inChannels.size());
        // A track can be listed more than once, which does no harm because the first match ends
        // the search. The last loop adds every track, so the list has a front as long as one
        // channel is kept.
        std::vector<int> tracks;
        for (int track = 0; track < trackCount; ++track)
        {
            // Channel numbers count from 1 and m_SpeedChannel from 0. With channels 1, 3 and 4
            // kept and m_SpeedChannel 2, track 1 is listed first.
            if (inChannels[static_cast<std::size_t>(track)] - 1 == inRow.m_SpeedChannel)
                tracks.push_back(track);
        }
        const int pattern = m_Module->GetOrderEntry(inRow.m_Position);
        for (int track = trackCount - 1; track >= 0; --track)
        {
            const ModModule::Cell& cell = m_Module->GetCell(pattern, inRow.m_Row, inChannels[static_cast<std::size_t>(track)] - 1);
            if (cell.m_Effect == 0xf && cell.m_Parameter != 0 && cell.m_Parameter <= FirstSpeedLimit)
                tracks.push_back(track);
        }
        for (int track = trackCount - 1; track >= 0; --track)
            tracks.push_back(track);

        for (const int track : tracks)
        {
            const std::size_t index = static_cast<std::size_t>(track);
            if (inEvents[index][inEventIndices[index]][1] == EventValue::NoCommand)
                return track;
        }
        // Every track has a command on this row, so the caller overwrites the one on the preferred
        // track.
        return tracks.front();
    }

    int SourceMod::CountDroppedSpeedCommands() const
    {
        // In the order the plain conversion reads the rows; a row's rightmost speed wins.
        int count = 0;
        int speed = 0;
        bool changes = false;
        for (int position = 0; position < m_Module->GetSongLength(); ++position)
        {
            const int pattern = m_Module->GetOrderEntry(position);
            bool cut = false;
            // The row that holds the jump is still counted and the rows after it are not, just as
            // ConvertSequence stops after that row.
            for (int row = 0; row < ModModule::RowCount && !cut; ++row)
            {
                cut = RowCuts(pattern, row);
                int rowSpeed = 0;
                for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
                {
                    const ModModule::Cell& cell = m_Module->GetCell(pattern, row, channel);
                    if (cell.m_Effect != 0xf || cell.m_Parameter == 0 || cell.m_Parameter > FirstSpeedLimit)
                        continue;
                    ++count;
                    rowSpeed = cell.m_Parameter;
                }
                // A speed of 0 means none was met yet, so the first one is no change. The speeds
                // 6, 6, 6 change nothing and return 0; 6, 3, 6 return 2, the three commands less
                // the first.
                changes = changes || (speed != 0 && rowSpeed != 0 && rowSpeed != speed);
                speed = rowSpeed != 0 ? rowSpeed : speed;
            }
        }
        return changes ? count - 1 : 0;
    }

    void SourceMod::Finish()
    {
        // Command 0 may turn blank only now that all command rows are in the table. A row appended
        // after this could take its place, and the events that use number 0 to stop a slide would
        // then run that row instead.
        m_Interface->EditTableRow(TableKind::Commands, 0, { CommandType::Slide, 0x00, 0x00 });
        const int droppedSpeeds = m_Extended ? 0 : CountDroppedSpeedCommands();
        if (droppedSpeeds > 0)
            std::cout << "NOTE: " << droppedSpeeds << " later speed changes were dropped; /x keeps them." << std::endl;
        // m_NextSequence is the next free number, and as numbering starts at 1 it is one more than
        // the count of sequences.
        m_Roster.PrintModReport(std::cout, m_Module->GetPatternCount(), m_Interface->GetCount(TableKind::Commands), m_NextSequence - 1);
        if (m_Extended)
            std::cout << "  Tempo commands created: " << m_TempoCommands.size() << std::endl;
        m_Instruments->PrintReport(std::cout);

        if (!m_Interface->PushAllDataToMemory(true))
        {
            std::cerr << "\nERROR: Could not pack the data before saving it.";
            Utility::EndFailedRun();
        }
    }

    // Converts one channel's pattern at one song position for the plain conversion. The row with
    // the jump still becomes an event before the loop ends, so a jump on row 15 gives a sequence
    // of 16 events.
    SourceMod::Events SourceMod::ConvertSequence(int inChannel, int inPosition, int inTranspose)
    {
        SequenceState state;
        Events events;
        events.reserve(ModModule::RowCount);
        for (int row = 0; row < ModModule::RowCount; ++row)
        {
            Event event;
            const bool cut = ConvertRow(state, inChannel, inPosition, row, inTranspose, event);
            events.push_back(event);
            if (cut)
                break;
        }
        return events;
    }

    // Turns one cell into an event and returns whether its row cuts the pattern short. The order
    // matters: a new note first clears the state, then ConvertEffect sets the command and may turn
    // the note into a gate-off, and only then is the event put together.
    bool SourceMod::ConvertRow(SequenceState& inState, int inChannel, int inPosition, int inRow, int inTranspose, Event& inEvent)
    {
        const int pattern = m_Module->GetOrderEntry(inPosition);
        const ModModule::Cell& cell = m_Module->GetCell(pattern, inRow, inChannel - 1);
        m_RowChannel = inChannel - 1;
        // This is stored before ConvertEffect runs, because ConvertVolume needs the sample that
        // plays. A cell without a sample number goes on with the channel's last one, even from an
        // earlier sequence.
        if (cell.m_Sample != 0)
            m_ChannelSample[static_cast<std::size_t>(m_RowChannel)] = cell.m_Sample;

        // A row without a note of its own repeats the held value, which is a gate-off once volume
        // zero has silenced the note.
        unsigned char note = inState.m_HoldNote;
        if (cell.m_Note != 0)
        {
            note = static_cast<unsigned char>(std::min(cell.m_Note + inTranspose - 1, static_cast<int>(SourceMod::HighestNote)));
            // Forgetting the command in force makes PlaceCommand write the same command again for
            // the new note instead of skipping it as a repeat. m_EffectMemory is kept, so effects
            // 3 and 4 with a zero parameter still find the earlier value.
            inState.m_CommandInForce = EventValue::NoCommand;
            inState.m_EventCommand = EventValue::NoCommand;
            inState.m_HoldNote = EventValue::NoteGoesOn;
            inState.m_SlidePlaced = false;
            inState.m_EffectRunning = false;
        }

        ConvertEffect(inState, cell, note);
        const bool cut = ScanRow(pattern, inPosition, inRow);
        if (cell.m_Effect != 0 || cell.m_Parameter != 0)
            AddToCommandRoster(cell.m_Effect);

        unsigned char instrument = EventValue::NoInstrument;
        // The instrument number is written only where it differs from the last one in this
        // sequence. This test comes before the tie, so a portamento cell that also brings a new
        // sample gets the instrument number and not the tied note.
        if (cell.m_Sample != 0 && cell.m_Sample != inState.m_LastInstrument)
        {
            instrument = cell.m_Sample;
            // An instrument's table row is filled when it is first used, so a sample that no
            // converted row names gets no row data here.
            if (!m_InstrumentWritten[cell.m_Sample])
            {
                m_Interface->EditTableRow(TableKind::Instruments, cell.m_Sample, m_Instruments->InstrumentRow(cell.m_Sample));
                m_InstrumentWritten[cell.m_Sample] = true;
            }
            inState.m_LastInstrument = cell.m_Sample;
        }
        else if (cell.m_Effect == 0x3 && note >= EventValue::FirstNote && note <= EventValue::LastNote)
        {
            // A portamento onto a new note glides there without a new attack.
            instrument = EventValue::TiedNote;
        }
        inEvent = { instrument, inState.m_EventCommand, note };

        if (cut && !m_CutNoticePrinted && !m_Extended)
        {
            std::cout << "NOTE: The Bxx and Dxx commands only cut their sequence shorter in QMR.\n" << std::flush;
            m_CutNoticePrinted = true;
        }
        return cut;
    }

    // Chooses the command for one cell and leaves it in the state, from where ConvertRow takes it.
    // inNote is changed in one case only, by a volume of zero.
    void SourceMod::ConvertEffect(SequenceState& inState, const ModModule::Cell& inCell, unsigned char& inNote)
    {
        const unsigned char parameter = inCell.m_Parameter;
        switch (inCell.m_Effect)
        {
        case 0x0:
            if (parameter != 0)
            {
                // Base note, the two offsets, and 0x70 to loop back to the cluster's first row.
                int& arpeggio = m_ArpClusters[parameter];
                // Each parameter gets its cluster on first use and the index is kept for later
                // cells. Parameter 0x37 puts offset 3 in the second row and 7 in the third; the
                // other bytes of m_ArpCluster stay as they are for the next parameter.
                if (arpeggio < 0)
                {
                    m_ArpCluster[1][0] = static_cast<unsigned char>(parameter >> 4);
                    m_ArpCluster[2][0] = static_cast<unsigned char>(parameter & 0x0f);
                    arpeggio = m_Interface->AppendToTable(TableKind::Arp, m_ArpCluster);
                }
                PlaceCommand(inState, CommandType::Arpeggio, 0x00, static_cast<unsigned char>(arpeggio));
                inState.m_EffectRunning = true;
                return;
            }
            // Effect 0 with parameter 0 is an empty effect column, which ends what was running.
            EndEffect(inState, inCell);
            return;
        case 0x1:
        case 0x2:
            ConvertSlide(inState, inCell);
            return;
        case 0x3:
        {
            // A zero parameter repeats the remembered speed. Parameter 0x10 gives the speed bytes
            // 0x01 and 0xe0; an effect 3 with parameter 0 on the next row makes the same command,
            // which PlaceCommand then skips as already in force.
            const unsigned char speed = parameter != 0 ? parameter : inState.m_EffectMemory;
            inState.m_EffectMemory = speed;
            const auto [high, low] = PitchSpeed(speed, false);
            PlaceCommand(inState, CommandType::Portamento, high, low);
            inState.m_EffectRunning = true;
            return;
        }
        case 0x4:
            ConvertVibrato(inState, parameter);
            return;
        case 0xb:
        case 0xd:
            return;
        case 0xc:
            ConvertVolume(inState, parameter, inNote);
            return;
        case 0xe:
            // Pattern loops and delays shape the rows the extended conversion follows.
            if (m_Extended && ((parameter >> 4) == 0x6 || (parameter >> 4) == 0xe))
            {
                inState.m_CommandInForce = EventValue::NoCommand;
                inState.m_EventCommand = EventValue::NoCommand;
                return;
            }
            DropCommand(inState, DroppedEffectName(inCell.m_Effect));
            return;
        case 0xf:
            ConvertSpeed(inState, inCell);
            return;
        default:
            DropCommand(inState, DroppedEffectName(inCell.m_Effect));
            return;
        }
    }

    // Ends the running effect on a cell that has none, using the two command rows SetUpTables
    // placed first: 0 holds the pitch where a slide left it and 1 goes back to the note.
    void SourceMod::EndEffect(SequenceState& inState, const ModModule::Cell& inCell)
    {
        // A slide stops where it got to, the other effects return to the note.
        inState.m_CommandInForce = EventValue::NoCommand;
        inState.m_EventCommand = EventValue::NoCommand;
        // A new note needs no stop, as ConvertRow has already cleared the state for it. Clearing
        // m_EffectRunning below makes the stop appear once, on the first empty cell, and not on
        // those after it.
        if (inState.m_EffectRunning && inCell.m_Note == 0)
        {
            // m_SlidePlaced stays set when another effect follows a slide on the same note, so a
            // slide, a vibrato and then an empty cell also end with command 0, which keeps the
            // pitch the slide reached.
            const unsigned char stop = inState.m_SlidePlaced ? 0 : 1;
            inState.m_EventCommand = stop;
            inState.m_CommandInForce = stop;
            inState.m_SlidePlaced = false;
            inState.m_EffectRunning = false;
        }
    }

    void SourceMod::ConvertSlide(SequenceState& inState, const ModModule::Cell& inCell)
    {
        if (inCell.m_Parameter != 0)
        {
            const auto [high, low] = PitchSpeed(inCell.m_Parameter, inCell.m_Effect == 0x2);
            PlaceCommand(inState, CommandType::Slide, high, low);
            inState.m_SlidePlaced = true;
            inState.m_EffectRunning = true;
            return;
        }
        // A slide with parameter 0 stands still. The first such cell writes command 0, and those
        // that follow find it in force and write nothing.
        if (inState.m_CommandInForce == 0)
        {
            inState.m_EventCommand = EventValue::NoCommand;
            return;
        }
        inState.m_EventCommand = 0;
        inState.m_CommandInForce = 0;
        inState.m_EffectRunning = false;
    }

    void SourceMod::ConvertVibrato(SequenceState& inState, unsigned char inParameter)
    {
        // Speed and depth are remembered separately, each nibble falling back on its own last
        // value when it is zero. Parameter 0x42 gives speed 4 and depth 2, placed as the bytes
        // 0x02 and 0x05; 0x40 after it keeps depth 2 and makes the same command.
        const unsigned char speed = (inParameter >> 4) != 0 ? (inParameter >> 4) : (inState.m_EffectMemory >> 4);
        const unsigned char depth = (inParameter & 0x0f) != 0 ? (inParameter & 0x0f) : (inState.m_EffectMemory & 0x0f);
        inState.m_EffectMemory = static_cast<unsigned char>(16 * speed + depth);
        // Shifting and adding 1 maps the speeds 0 to 15 onto 1 to 4, so the speed byte is never
        // zero.
        PlaceCommand(inState, CommandType::Vibrato, static_cast<unsigned char>((speed >> 2) + 1), VibratoDepths[depth]);
        inState.m_EffectRunning = true;
    }

    void SourceMod::ConvertVolume(SequenceState& inState, unsigned char inParameter, unsigned char& inNote)
    {
        if (inParameter == 0)
        {
            // Volume zero after a sounding note is a gate-off that lasts until the next note;
            // on a note, or once the gate is off, it cannot be expressed and changes nothing.
            if (inNote != EventValue::NoteGoesOn)
                return;
            inNote = EventValue::NoteOff;
            inState.m_HoldNote = EventValue::NoteOff;
            inState.m_EventCommand = EventValue::NoCommand;
            return;
        }
        // The volume command depends on the sample as well as the volume, so the channel's last
        // sample stands in when the cell names none.
        const ModInstruments::CommandRow row = m_Instruments->VolumeCommand(m_ChannelSample[static_cast<std::size_t>(m_RowChannel)], inParameter);
        PlaceCommand(inState, row[0], row[1], row[2]);
        inState.m_HoldNote = EventValue::NoteGoesOn;
        // The volume command has replaced whatever effect was running, so an empty cell after it
        // must not write a stop command.
        inState.m_EffectRunning = false;
    }

    void SourceMod::ConvertSpeed(SequenceState& inState, const ModModule::Cell& inCell)
    {
        // The extended conversion follows a stop and places the tempo commands row by row; the
        // speed stands in the effect column, so the channel's effect ends as on an empty one.
        const unsigned char parameter = inCell.m_Parameter;
        if (m_Extended && parameter <= FirstSpeedLimit)
        {
            EndEffect(inState, inCell);
            return;
        }
        if (parameter == 0)
        {
            Unsupported("F00 (Stop playback)");
            return;
        }
        if (parameter > FirstSpeedLimit)
        {
            DropCommand(inState, "F20-FFF (BPM tempo)");
            return;
        }
        PlaceCommand(inState, CommandType::Tempo, 0x00, static_cast<unsigned char>(parameter - 1));
        inState.m_EffectRunning = false;
    }

    // Reports the effect and writes no command for it. With nothing in force, a later command is
    // written even if it equals the one before the dropped effect. m_EffectRunning is left alone,
    // so an empty cell that follows can still write the stop.
    void SourceMod::DropCommand(SequenceState& inState, std::string_view inName)
    {
        Unsupported(inName);
        inState.m_CommandInForce = EventValue::NoCommand;
        inState.m_EventCommand = EventValue::NoCommand;
    }

    void SourceMod::PlaceCommand(SequenceState& inState, unsigned char inType, unsigned char inHigh, unsigned char inLow)
    {
        // m_CommandRow is a buffer used again for each command; its contents count only until the
        // call below returns.
        m_CommandRow[0] = inType;
        m_CommandRow[1] = inHigh;
        m_CommandRow[2] = inLow;
        PlaceCommand(inState, m_CommandRow);
    }

    void SourceMod::PlaceCommand(SequenceState& inState, const std::vector<unsigned char>& inRow)
    {
        const unsigned char command = CommandRowIndex(inRow);
        // A refused row (0xff) and a command already in force both leave the event without a
        // command. The same slide on four rows in a row is thus written on the first and simply
        // runs on through the other three.
        if (command == 0xff || command == inState.m_CommandInForce)
        {
            inState.m_EventCommand = EventValue::NoCommand;
            return;
        }
        inState.m_EventCommand = command;
        inState.m_CommandInForce = command;
    }

    unsigned char SourceMod::CommandRowIndex(const std::vector<unsigned char>& inRow)
    {
        // A refused row (-1) comes back as 0xff. A blank row does not count as used, so the next
        // row appended would take its place: it is never remembered.
        const auto append = [&]() { return static_cast<unsigned char>(m_Interface->AppendToTable(TableKind::Commands, inRow)); };
        if (inRow.size() != 3)
            return append();
        // The three bytes make one number, unique to the row: 0x02, 0x01, 0xe0 becomes 0x0201e0.
        const std::uint32_t key = static_cast<std::uint32_t>(inRow[0] << 16 | inRow[1] << 8 | inRow[2]);
        if (key == 0)
            return append();
        const auto known = m_CommandRows.find(key);
        if (known != m_CommandRows.end())
            return known->second;
        // The result is remembered even when it is 0xff, so a row the table refused once is not
        // offered again.
        const unsigned char command = append();
        m_CommandRows.emplace(key, command);
        return command;
    }

    bool SourceMod::ScanRow(int inPattern, int inPosition, int inRow)
    {
        const bool cut = RowCuts(inPattern, inRow);
        // Beyond reporting the cut, there is work only on the very first row of the song. Each
        // track passes here with that row, and m_FirstSpeedTaken keeps the later tracks from
        // setting the starting speed again.
        if (m_FirstSpeedTaken || inPosition != 0 || inRow != 0)
            return cut;

        // All channels are searched, the left-out one included, because a speed holds for the
        // whole song whichever channel carries it.
        const ModModule::Cell* cells = m_Module->GetRow(inPattern, inRow);

        for (int index = 0; index < ModModule::ChannelCount; ++index)
        {
            // The extended conversion plays the rightmost of a row's speeds, as ProTracker does.
            const int channel = m_Extended ? ModModule::ChannelCount - 1 - index : index;
            const ModModule::Cell& cell = cells[channel];
            const unsigned char speed = cell.m_Parameter;
            if (m_FirstSpeedTaken || cell.m_Effect != 0xf || speed == 0 || speed > FirstSpeedLimit)
                continue;

            m_FirstSpeedTaken = true;
            m_Interface->EditTableRow(TableKind::Tempo, 0, { static_cast<unsigned char>(speed - 1) });
            std::cout << "First MOD speed " << int(speed) << " command set as speed " << int(speed - 1) << " in the \""
                      << m_Interface->GetCommandName(CommandType::Tempo) << "\" table.\n" << std::flush;
            AddToCommandRoster(0x0f);
        }
        return cut;
    }

    // Stores the events as a new sequence or returns the number of an equal one stored before. The
    // events must be final by now, since they are compared and written here and later changes
    // would not reach the sequence.
    int SourceMod::CompleteSequence(const Events& inEvents)
    {
        // The plain conversion shares only sequences of full pattern length; one cut short gets a
        // number of its own even when its events equal another's. The extended conversion shares
        // any length.
        const bool full = inEvents.size() == static_cast<std::size_t>(ModModule::RowCount);
        const bool shareable = full || m_Extended;
        if (shareable)
        {
            // Vectors of different length compare unequal, so a short sequence never matches the
            // start of a longer one.
            for (const auto& [index, events] : m_SharedSequences)
            {
                if (events == inEvents)
                    return index;
            }
        }

        const int index = m_NextSequence;
        // The limit is tested only once no equal sequence was found, so a song that has used every
        // number can still go on reusing sequences.
        if (index > HighestSequence)
        {
            std::cerr << "\nERROR: Song is too complex; exceeded the 127 available sequences for Quenmar." << std::endl;
            Utility::EndFailedRun();
        }

        // One buffer carries every event: a new one each would cost an allocation per row.
        std::vector<unsigned char> bytes(3);
        for (const Event& event : inEvents)
        {
            bytes.assign(event.begin(), event.end());
            m_Interface->AppendToSequence(index, bytes);
        }
        if (shareable)
            m_SharedSequences.emplace_back(index, inEvents);
        ++m_NextSequence;
        return index;
    }
}
