/*
 * Turns a tracker song into the driver's order lists, instruments, tables and sequences, all
 * written through the song interface. Convert runs the steps in one fixed order: the song is read
 * in sequence, and later steps need what earlier ones stored, as the envelopes, speeds and wave
 * row map all feed the pattern conversion at the end. Source rows are written under their own
 * numbers, so pointers and jumps need no change, except when an extended conversion expands wave
 * delays and renumbers the wave rows. Input that is cut short or too large for the driver ends the
 * run.
 */
#include "converter/source_sng.h"

#include "converter/qmr_interface.h"
#include "converter/sng_filter_compaction.h"
#include "converter/sng_pattern_converter.h"
#include "runtime/editor/datasources/datasource_table.h"
#include "utils/run_end.h"

#include <algorithm>
#include <iomanip>
#include <iostream>

namespace Converter
{
    namespace
    {
        using namespace QMR;

        // Instruments are numbered from 1, so they take rows 1 to 31.
        constexpr int MaxInstrumentCount = 31;
        // 62 speeds fill command rows 1 to 62 and the tie command row 63; with row 0 that makes 64
        // rows.
        constexpr int MaxSpeedRowCount = 62;
        // Sequences 0 to 126: the patterns of a song and the pattern numbers in its order lists must fit.
        constexpr int SequenceCount = 127;
        constexpr unsigned char DefaultTempo = 0x05;

        // Order list bytes
        constexpr unsigned char FirstRepeat = 0xd0;
        constexpr unsigned char FirstTransposition = 0xe0;
        // A source transposition byte (0xf0 = none) becomes the driver's (0xa0 = none).
        constexpr unsigned char TranspositionOffset = 0x50;

        // Table bytes
        constexpr unsigned char Jump = 0xff;
        // The commands run from here to 0xfe, as 0xff is the jump.
        constexpr unsigned char FirstWavePatternCommand = 0xf0;
        constexpr unsigned char LastWaveDelay = 0x0f;
        constexpr unsigned char KeepNote = 0x80;
        constexpr unsigned char FirstSetPulse = 0x80;
        constexpr unsigned char FirstSetFilter = 0x80;

        // Instrument record bytes and bits
        constexpr int AttackDecayByte = 0;
        constexpr int SustainReleaseByte = 1;
        constexpr int WavePointerByte = 2;
        constexpr int PulsePointerByte = 3;
        constexpr int FilterPointerByte = 4;
        constexpr int VibratoByte = 6;
        constexpr int GateTimerByte = 7;
        constexpr int FirstWaveByte = 8;
        constexpr unsigned char NoHardRestartBit = 0x80;
        constexpr unsigned char NoGateOffBit = 0x40;
        // The test bit (0x08) and the gate bit (0x01) together.
        constexpr unsigned char FirstWaveTestGate = 0x09;

        constexpr const char* TooManySequences = "\nERROR: Song is too complex; exceeded the 127 available sequences for Quenmar.";

        // Does not return, so the code behind a failed check may rely on the check having held.
        [[noreturn]] void EndWithError(const char* inMessage)
        {
            std::cerr << inMessage << std::flush;
            Utility::EndFailedRun();
        }

        [[noreturn]] void EndTruncated() { EndWithError("\nERROR: The source file is truncated or damaged.\n"); }

        // High and Low spread an 8-bit value over the upper bits of a 12-bit one: 0x35 becomes
        // 0x03 and 0x50, read together as 0x350.
        unsigned char High(unsigned char inByte) { return static_cast<unsigned char>(inByte >> 4); }
        unsigned char Low(unsigned char inByte) { return static_cast<unsigned char>(inByte << 4); }
    }

    SourceSng::SourceSng(QMR::Interface* inInterface, Misc*, const unsigned char* inData, std::size_t inSize)
        : m_Interface(inInterface)
        , m_Data(inData)
        , m_Size(inSize)
        , m_Roster(CommandRoster::Source::Sng)
    {
        std::cout << "Converting to \"" << m_Interface->GetDriverName() << "\" now." << std::endl;
    }

    void SourceSng::Unsupported(const std::string& inName) { m_Roster.Unsupported(inName); }

    void SourceSng::AddToCommandRoster(unsigned char inCommand) { m_Roster.AddToCommandRoster(inCommand); }

    // The first argument is not used. The calls must stay in this order: the four table reads name
    // no table to the song, so each gets the one that comes next in it.
    void SourceSng::Convert(int, bool inExtended)
    {
        m_Extended = inExtended;

        // Row 0 of the command table is held until the end so that appended rows go behind it.
        m_Interface->EditTableRow(TableKind::Tempo, 0, { DefaultTempo });
        m_Interface->EditTableRow(TableKind::Commands, 0, { CommandType::Slide, 0xff, 0xff });

        SngSong song(m_Data, m_Size);
        ConvertOrderLists(song);
        ConvertInstruments(song);
        ConvertWaveTable(song);
        ConvertPulseTable(song);
        ConvertFilterTable(song);
        ConvertSpeedTable(song);
        ConvertPatterns(song);
        Finish();
    }

    // Writes a source entry as a pair of transposition and sequence number. Pattern numbers pass
    // through unchanged, which works because ConvertPatterns writes pattern n as sequence n.
    void SourceSng::ConvertOrderLists(SngSong& inSong)
    {
        std::vector<SngBytes> lists;
        if (!inSong.ReadOrderLists(lists))
            EndTruncated();

        // Only the first subtune is converted; the lists of the others are only walked.
        const int converted_count = std::min(static_cast<int>(lists.size()), SngSong::ChannelCount);
        for (int track = 0; track < converted_count; ++track)
        {
            const SngBytes& list = lists[track];
            unsigned char transposition = NoTransposition;
            int repeat_count = 1;
            for (int entry = 0; entry < list.m_Size; ++entry)
            {
                const unsigned char value = list[entry];
                // The ranges are tested from the top down, as a transposition byte would pass the
                // repeat test too. A transposition holds for the patterns behind it until the next
                // one: 0xf2 becomes 0xa2.
                if (value >= FirstTransposition)
                    transposition = static_cast<unsigned char>(value - TranspositionOffset);
                else if (value >= FirstRepeat)
                    repeat_count = (value & 0x0f) + 1;
                else if (value >= SequenceCount)
                    EndWithError(TooManySequences);
                else
                {
                    // The driver's list gets the pattern written out once per repeat: 0xd3 ahead
                    // of a pattern gives 3 + 1 = 4 equal entries.
                    for (int repeat = 0; repeat < repeat_count; ++repeat)
                        m_Interface->AppendToOrderList(track, { transposition, value });
                    // A repeat counts for one pattern only, unlike the transposition, which stays.
                    repeat_count = 1;
                }
            }
        }

        if (lists.size() > SngSong::ChannelCount)
            std::cerr << "WARNING: Multiple sub tunes are not supported by QMR yet; only the first sub tune will be converted." << std::endl;
    }

    // Writes the instrument rows and keeps two copies for later steps: the envelopes for the
    // pattern converter, and the whole rows so that ConvertWaveTable can correct their wave
    // pointers.
    void SourceSng::ConvertInstruments(SngSong& inSong)
    {
        SngInstruments instruments;
        if (!inSong.ReadInstruments(instruments))
            EndTruncated();
        if (instruments.m_Count > MaxInstrumentCount)
            EndWithError("\nERROR: Song is too complex; exceeded the 32 available instruments for Quenmar.");

        // Entry 0 is a filler, so that an instrument's number is its index here. m_InstrumentRows
        // has no filler and is indexed by number - 1.
        m_Envelopes.assign(1, { 0, 0 });
        m_InstrumentRows.clear();
        for (int number = 1; number <= instruments.m_Count; ++number)
        {
            const unsigned char* record = instruments.Record(number);
            // The source bit means no hard restart, so the test is reversed: a gate timer byte of
            // 0x02 sets the flag, 0x82 does not.
            unsigned char flags = (record[GateTimerByte] & NoHardRestartBit) == 0 ? InstrumentFlag::HardRestart : 0;
            flags |= record[FilterPointerByte] != 0 ? InstrumentFlag::Filter : 0;
            flags |= record[FirstWaveByte] == FirstWaveTestGate ? InstrumentFlag::TestGate : 0;
            // An instrument that never turns its gate off before a note plays its notes legato.
            flags |= m_Extended && (record[GateTimerByte] & NoGateOffBit) != 0 ? InstrumentFlag::Legato : 0;

            // The wave pointer has to stay the last column, as ConvertWaveTable reaches it with
            // back().
            m_InstrumentRows.push_back({ record[AttackDecayByte], record[SustainReleaseByte], flags, record[FilterPointerByte],
                                         record[PulsePointerByte], record[WavePointerByte] });
            m_Interface->EditTableRow(TableKind::Instruments, number, m_InstrumentRows.back());
            if (record[VibratoByte] != 0)
            {
                std::cerr << "Ignored vibrato set directly in GT2 instrument $" << std::uppercase << std::hex << std::setw(2) << std::setfill('0')
                          << number << std::dec << std::nouppercase << std::setfill(' ') << "; please use QMR command $01 instead." << std::endl;
            }
            // The name field has a fixed size and is copied by length, so it needs no terminating
            // zero.
            const char* name = reinterpret_cast<const char*>(record + SngInstruments::NameOffset);
            m_Interface->EditTableRowText(TableKind::Instruments, number, std::string(name, SngInstruments::NameSize));
            m_Envelopes.emplace_back(record[AttackDecayByte], record[SustainReleaseByte]);
        }
    }

    // Reads the next table of the song; inKind only says which driver table must have room for it.
    // One row more than the source has is asked for, because of row 0.
    SngTable SourceSng::ReadTable(SngSong& inSong, int inKind)
    {
        SngTable table;
        if (!inSong.ReadTable(table))
            EndTruncated();

        // Source row k is written as row k behind the stop row 0.
        EndUnlessRowsFit(inKind, table.m_RowCount + 1);
        return table;
    }

    // inRowCount includes row 0: a source table of 10 rows asks for 11.
    void SourceSng::EndUnlessRowsFit(int inKind, int inRowCount) const
    {
        m_Interface->IsTableSupported(inKind, true);
        const QMR::Interface::TableData table_data = m_Interface->GetTableData(inKind);
        if (inRowCount <= table_data.m_RowCount)
            return;

        std::cerr << "\nSong is too complex; exceeded the " << table_data.m_RowCount << " rows available in the \"" << table_data.m_Name
                  << "\" table." << std::endl;
        Utility::EndFailedRun();
    }

    // Every waveform row is written with both columns filled in, so the last waveform and note are
    // carried along for source rows that leave one of them unchanged.
    void SourceSng::ConvertWaveTable(SngSong& inSong)
    {
        const SngTable table = ReadTable(inSong, TableKind::Wave);
        m_Interface->EditTableRow(TableKind::Wave, 0, { WrapMarker, 0x00 });

        // Starts as a map of each row to itself. It covers all 256 byte values, so a jump target
        // or instrument pointer can be looked up even if it lies behind the last row.
        m_WaveRows.resize(256);
        for (int row = 0; row < 256; ++row)
            m_WaveRows[row] = static_cast<unsigned char>(row);
        // When false, m_WaveRows still maps each row to itself and the delay rows are skipped
        // below with a warning.
        const bool delays = m_Extended && MapDelayRows(table);

        bool delay_warned = false;
        bool pattern_command_warned = false;
        unsigned char waveform = 0;
        unsigned char note = 0;
        for (int row = 1; row <= table.m_RowCount; ++row)
        {
            const unsigned char left = table.Left(row);
            const unsigned char right = table.Right(row);
            const int first = m_WaveRows[row];
            if (left >= 0x01 && left <= LastWaveDelay)
            {
                if (!delays)
                {
                    if (!delay_warned)
                        std::cerr << "WARNING: Delay values in the wave table are not supported and will be ignored." << std::endl;
                    delay_warned = true;
                    // The rows behind a skipped delay keep their numbers, so jumps to them still
                    // hold.
                    continue;
                }
                // The delay's frames pause the program; then the note column acts on the waveform
                // that plays. A note of +0 needs the waveform written, as {0, 0} would pause.
                for (int pause = 0; pause < left; ++pause)
                    m_Interface->EditTableRow(TableKind::Wave, first + pause, { 0x00, 0x00 });
                // The note is remembered even though this row may write no waveform, as a later
                // row that keeps its note writes it again.
                if (right != KeepNote)
                    note = right;
                m_Interface->EditTableRow(TableKind::Wave, first + left, { right == 0 ? waveform : static_cast<unsigned char>(0x00), right });
            }
            else if (left >= FirstWavePatternCommand && left < Jump)
            {
                // A zero row: its frame leaves wave and note as they are.
                if (!pattern_command_warned)
                    std::cerr << "WARNING: Pattern commands in the wave table are not supported and will be ignored." << std::endl;
                pattern_command_warned = true;
            }
            else if (left == Jump)
                m_Interface->EditTableRow(TableKind::Wave, first, { WrapMarker, right != 0 ? m_WaveRows[right] : static_cast<unsigned char>(first - 1) });
            else
            {
                // A waveform of 0 keeps the last one; 0xe0 to 0xef are waveforms without gate.
                if (left != 0)
                    waveform = left >= 0xe0 ? static_cast<unsigned char>(left & 0x0f) : left;
                // Example: 0x41, 0x00 followed by 0x00, 0x80 writes 0x41, 0x00 twice, and a left
                // byte of 0xe1 writes waveform 0x01.
                if (right != KeepNote)
                    note = right;
                m_Interface->EditTableRow(TableKind::Wave, first, { waveform, note });
            }
        }

        // Without expanded delays no row has moved, and the pointers written with the instruments
        // are still right.
        if (!delays)
            return;
        // The instruments were written before the wave table was read.
        for (int number = 1; number <= static_cast<int>(m_InstrumentRows.size()); ++number)
        {
            std::vector<unsigned char>& row = m_InstrumentRows[number - 1];
            // A pointer of 0 stays 0, as row 0 is never moved.
            row.back() = m_WaveRows[row.back()];
            m_Interface->EditTableRow(TableKind::Instruments, number, row);
        }
    }

    // Works out where each source row goes once delays are expanded. Returns false and leaves
    // m_WaveRows alone if the result would not fit the table. Example: with a delay of 3 in row 2,
    // rows 1, 2 and 3 go to 1, 2 and 6.
    bool SourceSng::MapDelayRows(const SngTable& inTable)
    {
        // A delay row of d frames takes d + 1 rows; every other row one.
        std::vector<unsigned char> rows = m_WaveRows;
        int next = 1;
        for (int row = 1; row <= inTable.m_RowCount; ++row)
        {
            // The limit keeps the cast from wrapping to a low row number.
            rows[row] = static_cast<unsigned char>(std::min(next, 255));
            const unsigned char left = inTable.Left(row);
            next += left >= 0x01 && left <= LastWaveDelay ? left + 1 : 1;
        }
        // At this point next is the number of rows needed, row 0 included: in the example above it
        // is 7, for rows 0 to 6.
        if (next > m_Interface->GetTableData(TableKind::Wave).m_RowCount)
            return false;
        m_WaveRows = rows;
        return true;
    }

    // Converts row for row, so jump targets are copied as they are. A row either jumps, sets the
    // pulse width or changes it by a signed step for a number of frames.
    void SourceSng::ConvertPulseTable(SngSong& inSong)
    {
        const SngTable table = ReadTable(inSong, TableKind::Pulse);
        m_Interface->EditTableRow(TableKind::Pulse, 0, { WrapMarker, 0x00, 0x00 });

        for (int row = 1; row <= table.m_RowCount; ++row)
        {
            const unsigned char left = table.Left(row);
            const unsigned char right = table.Right(row);
            // The jump has to be tested first, as 0xff would also pass as a set row. A jump to 0
            // becomes a jump to the row itself, which holds the pulse there. In the last case the
            // step is sign-extended to 12 bits: 0xf0 (-16) is written as 0x0f, 0xf0, and 0x10 as
            // 0x00, 0x10.
            if (left == Jump)
                m_Interface->EditTableRow(TableKind::Pulse, row, { WrapMarker, 0x00, right != 0 ? right : static_cast<unsigned char>(row) });
            else if (left >= FirstSetPulse)
                m_Interface->EditTableRow(TableKind::Pulse, row, { static_cast<unsigned char>(0x80 + (left & 0x0f)), right, 0x00 });
            else
                m_Interface->EditTableRow(TableKind::Pulse, row, { static_cast<unsigned char>(right >= 0x80 ? 0x0f : 0x00), right, left });
        }
    }

    // The source sets filter and cutoff in separate rows while a driver row holds both, so the
    // last values of each are carried from row to row.
    void SourceSng::ConvertFilterTable(SngSong& inSong)
    {
        const SngTable table = ReadTable(inSong, TableKind::Filter);
        m_Interface->EditTableRow(TableKind::Filter, 0, { WrapMarker, 0x00, 0x00 });

        unsigned char filter = 0;
        unsigned char routing = 0;
        unsigned char cutoff = 0;
        for (int row = 1; row <= table.m_RowCount; ++row)
        {
            const unsigned char left = table.Left(row);
            const unsigned char right = table.Right(row);
            if (left == 0x00)
            {
                // With filter 0x90 in force, a cutoff of 0x35 writes 0x93, 0x50 and the routing
                // again.
                m_Interface->EditTableRow(TableKind::Filter, row, { static_cast<unsigned char>(High(right) + filter), Low(right), routing });
                cutoff = right;
            }
            else if (left == Jump)
                m_Interface->EditTableRow(TableKind::Filter, row, { WrapMarker, 0x00, right != 0 ? right : static_cast<unsigned char>(row) });
            else if (left >= FirstSetFilter)
            {
                // The cutoff set right behind a filter setting belongs to it.
                const bool cutoff_follows = row < table.m_RowCount && table.Left(row + 1) == 0x00;
                // Looking ahead keeps the old cutoff from being set first. Example: 0x90, 0xf1
                // followed by 0x00, 0x35 writes 0x93, 0x50, 0xf1. The cutoff row then writes the
                // same bytes again, so the row numbers do not shift.
                const unsigned char new_cutoff = cutoff_follows ? table.Right(row + 1) : cutoff;
                m_Interface->EditTableRow(TableKind::Filter, row, { static_cast<unsigned char>(High(new_cutoff) + left), Low(new_cutoff), right });
                filter = left;
                routing = right;
            }
            else
                m_Interface->EditTableRow(TableKind::Filter, row, { High(right), Low(right), static_cast<unsigned char>(left - 1) });
        }

        // Has to wait until the table is complete, as it works on all its used rows at once.
        CompactFilterTable();
    }

    // Copies the table into a flat array of bytes, has CompactFilterRows change it in place and
    // copies it back. The table is taken by reference, so the writes reach the interface's own
    // one.
    void SourceSng::CompactFilterTable()
    {
        const int used_row_count = m_Interface->GetTable(TableKind::Filter).m_UsedRowCount;
        const QMR::Interface::TableData table_data = m_Interface->GetTableData(TableKind::Filter);
        Editor::DataSourceTable& table = *table_data.m_Table;

        std::vector<unsigned char> rows(table.GetSize());
        for (int index = 0; index < table.GetSize(); ++index)
            rows[index] = table[index];
        CompactFilterRows(rows, table.GetRowCount(), table.GetColumnCount(), used_row_count, m_Interface->GetWrapFormat(TableKind::Filter));
        for (int index = 0; index < table.GetSize(); ++index)
            table[index] = rows[index];

        // The cells were changed directly and not through EditTableRow, so the result is handed on
        // here.
        m_Interface->PushTableToSource(table_data);
    }

    // Reserves the command rows that speeds are addressed by and fills m_Speeds. It must run
    // before the patterns, whose own commands are appended behind the tie command.
    void SourceSng::ConvertSpeedTable(SngSong& inSong)
    {
        SngTable table;
        if (!inSong.ReadTable(table))
            EndTruncated();
        if (table.m_RowCount > MaxSpeedRowCount)
            EndWithError("\nERROR: Song is too complex; exceeded the 64 available commands for Quenmar.");
        // Speed row j is written as command row j, and the tie command follows the last of them.
        EndUnlessRowsFit(TableKind::Commands, table.m_RowCount + 2);

        // Entry 0 is a filler, so that a speed's index here equals its source row and its command
        // row.
        m_Speeds.assign(1, { 0, 0 });
        for (int row = 1; row <= table.m_RowCount; ++row)
            m_Speeds.emplace_back(table.Left(row), table.Right(row));

        // The row behind the speeds holds the command that ties notes, ending a portamento or vibrato.
        m_Interface->EditTableRow(TableKind::Commands, table.m_RowCount + 1, { CommandType::Portamento, 0x80, 0x00 });
    }

    // Runs last of the conversion steps, as the converter takes the envelopes, the speeds and the
    // final wave row map.
    void SourceSng::ConvertPatterns(SngSong& inSong)
    {
        std::vector<SngPattern> patterns;
        if (!inSong.ReadPatterns(patterns))
            EndTruncated();
        // Indices 0 to 126 fit, the same limit that ConvertOrderLists puts on the pattern numbers
        // in the lists.
        if (patterns.size() > SequenceCount)
            EndWithError(TooManySequences);

        SngPatternConverter converter(*m_Interface, m_Roster, m_Envelopes, m_Speeds, { m_Extended, m_WaveRows });
        for (int index = 0; index < static_cast<int>(patterns.size()); ++index)
            converter.ConvertPattern(index, patterns[index]);
        // The counts are complete only after the last pattern, and the converter ends with this
        // method, so they are kept for Finish.
        m_TempoCommandCount = converter.GetTempoCommandCount();
        m_DroppedTempoCount = converter.GetDroppedTempoCount();
    }

    // Closes the conversion: the command table is completed first, then the report is printed, and
    // only then is everything packed.
    void SourceSng::Finish()
    {
        // Replaces the 0xff, 0xff that held row 0 with a slide of zero. This has to come after the
        // last appended command and before the data is pushed.
        m_Interface->EditTableRow(TableKind::Commands, 0, { CommandType::Slide, 0x00, 0x00 });
        if (m_DroppedTempoCount > 0)
            std::cout << "NOTE: " << m_DroppedTempoCount << " later speed changes were dropped; /x keeps them." << std::endl;
        m_Roster.PrintSngReport(std::cout, m_Interface->GetCount(TableKind::Commands));
        if (m_Extended)
            std::cout << "  Tempo commands created:  " << m_TempoCommandCount << std::endl;
        if (!m_Interface->PushAllDataToMemory(false))
            EndWithError("\nERROR: Could not pack the data before saving it.");
    }
}
