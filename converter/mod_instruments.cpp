/*
 * Supplies the instrument rows and volume commands for the samples of a MOD song. With designing
 * on, the constructor first walks the song for each sample's most frequent period and typical note
 * length. Design then builds an instrument from these figures when a sample is first asked for,
 * and keeps it. InstrumentRow and VolumeCommand both go through Design and fall back to the fixed
 * sound when it returns null. Since designs take up rows in the shared tables, the order of
 * requests can decide which samples still find room.
 */
#include "converter/mod_instruments.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>

#include "converter/qmr_interface.h"
#include "converter/song_values.h"
#include "runtime/editor/datasources/datasource_table.h"
#include "utils/assertion.h"

namespace Converter
{
    namespace
    {
        using namespace QMR;

        // The fixed sound: attack/decay 0, sustain 15 with release 6, hard restart, and filter,
        // pulse and wave programs from row 0.
        const std::vector<unsigned char> FixedRow = { 0x00, 0xf6, InstrumentFlag::HardRestart, 0x00, 0x00, 0x00 };
        // Equals the release digit of 0xf6 in FixedRow, so a volume command on the fixed sound
        // changes its sustain level but not its release.
        constexpr unsigned char FixedRelease = 0x06;
        constexpr int DefaultSpeed = 6;
        // Command rows left to the effects once the volumes have filled the table this far.
        constexpr int CommandReserve = 16;
        // In ProTracker a larger parameter of effect 0xf sets the beat tempo instead, so
        // CountNotes keeps its speed on those.
        constexpr int HighestSpeed = 0x1f;

        // Rows of a table still free for a cluster.
        int FreeRows(const Interface& inInterface, int inKind)
        {
            // A kind without a table counts as full.
            const Interface::TableData table = inInterface.GetTableData(inKind);
            return table.m_Table ? table.m_Table->GetRowCount() - inInterface.GetCount(inKind) : 0;
        }

        std::string TrimmedName(const std::string& inName)
        {
            // The explicit length 2 is needed: built from the literal alone, the string would end
            // before the zero byte and only spaces would be trimmed.
            const std::size_t end = inName.find_last_not_of(std::string(" \0", 2));
            return end == std::string::npos ? std::string() : inName.substr(0, end + 1);
        }
    }

    ModInstruments::ModInstruments(QMR::Interface& inInterface, const ModModule& inModule, bool inDesigned)
        : m_Interface(inInterface)
        , m_Module(inModule)
        , m_Designed(inDesigned)
    {
        if (!m_Designed)
            return;
        // Must run before the check below, which takes period 0 to mean that the sample has no
        // counted note and needs no warning.
        CountNotes();

        std::string missing;
        for (int sample = 1; sample <= ModModule::SampleCount; ++sample)
        {
            if (m_Module.GetSample(sample).m_IsPresent || m_Periods[static_cast<std::size_t>(sample - 1)] == 0)
                continue;
            missing += (missing.empty() ? "" : ", ") + std::to_string(sample) + " \"" + TrimmedName(m_Module.GetSampleName(sample)) + "\"";
        }
        if (!missing.empty())
            std::cerr << "WARNING: The MOD sample data is cut short; these samples keep the fixed instrument: " << missing << "." << std::endl;
    }

    void ModInstruments::CountNotes()
    {
        // The note still sounding on a channel; a start of -1 means none, and closing it again
        // then records nothing.
        struct OpenNote
        {
            int m_Sample = 0;
            long m_Start = -1;  // frame
        };
        // The ordered keys matter: the choice of the best period below relies on them for ties.
        std::array<std::map<unsigned int, int>, ModModule::SampleCount> periods;
        std::array<std::vector<long>, ModModule::SampleCount> lengths;
        std::array<int, ModModule::ChannelCount> channelSample = {};
        std::array<OpenNote, ModModule::ChannelCount> open = {};
        const auto close = [&lengths](OpenNote& ioNote, long inFrame) {
            if (ioNote.m_Start >= 0)
                lengths[static_cast<std::size_t>(ioNote.m_Sample - 1)].push_back(inFrame - ioNote.m_Start);
            ioNote.m_Start = -1;
        };

        long frame = 0;
        int speed = DefaultSpeed;
        for (int position = 0; position < m_Module.GetSongLength(); ++position)
        {
            const int pattern = m_Module.GetOrderEntry(position);
            bool broken = false;
            for (int row = 0; row < ModModule::RowCount && !broken; ++row)
            {
                for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
                {
                    const ModModule::Cell& cell = m_Module.GetCell(pattern, row, channel);
                    OpenNote& note = open[static_cast<std::size_t>(channel)];
                    // A sample number without a note is remembered too, and serves later notes on
                    // the channel that name no sample.
                    if (cell.m_Sample != 0)
                        channelSample[static_cast<std::size_t>(channel)] = cell.m_Sample;
                    const int sample = channelSample[static_cast<std::size_t>(channel)];
                    // A new note or a volume of 0 ends the sounding note. This has to come before
                    // the new note is stored, or the old one's length would be lost.
                    if (cell.m_Note != 0 || (cell.m_Effect == 0xc && cell.m_Parameter == 0))
                        close(note, frame);
                    if (cell.m_Note != 0 && sample != 0)
                    {
                        // Counts the period of the decoded note, not the raw one in the file, so
                        // slightly detuned periods of one note are counted together.
                        ++periods[static_cast<std::size_t>(sample - 1)][ModModule::PeriodOfPosition(cell.m_Note - 1)];
                        note = { sample, frame };
                    }
                    // Takes effect on this very row, as the frame count moves on only after all
                    // four channels are read.
                    if (cell.m_Effect == 0xf && cell.m_Parameter != 0 && cell.m_Parameter <= HighestSpeed)
                        speed = cell.m_Parameter;
                    // The row is still finished and its frames counted; the next position is then
                    // read from row 0.
                    broken = broken || cell.m_Effect == 0xd;
                }
                frame += speed;
            }
        }
        for (OpenNote& note : open)
            close(note, frame);

        for (std::size_t sample = 0; sample < periods.size(); ++sample)
        {
            // The most frequent period, the longest on equal counts.
            int best = 0;
            // Going from the highest period down with a strict comparison settles ties: with three
            // notes each at 428 and 214, 428 is met first and stays.
            for (auto period = periods[sample].rbegin(); period != periods[sample].rend(); ++period)
            {
                if (period->second > best)
                {
                    best = period->second;
                    m_Periods[sample] = period->first;
                }
            }
            // Three notes in four last at most this long.
            std::vector<long>& noteLengths = lengths[sample];
            if (noteLengths.empty())
                continue;
            // Below the size for any non-empty list: 8 lengths give index 6, the seventh shortest,
            // and a single length gives index 0.
            const std::size_t share = noteLengths.size() * 3 / 4;
            std::nth_element(noteLengths.begin(), noteLengths.begin() + static_cast<std::ptrdiff_t>(share), noteLengths.end());
            m_NoteFrames[sample] = static_cast<int>(std::max(1L, noteLengths[share]));
        }
    }

    // Returns null when the sample keeps the fixed instrument. A stored design is never replaced,
    // so the pointer stays valid as long as this object.
    ModInstruments::Designed* ModInstruments::Design(int inSample)
    {
        QMR_ASSERT(inSample >= 1 && inSample <= ModModule::SampleCount);
        const std::size_t index = static_cast<std::size_t>(inSample - 1);
        const ModModule::Sample& sample = m_Module.GetSample(inSample);
        if (m_Designs[index])
            return m_Designs[index].get();
        if (!m_Designed || m_KeepsFixed[index] || !sample.m_IsPresent || sample.m_Data.empty() || m_Periods[index] == 0)
            return nullptr;

        auto designed = std::make_unique<Designed>();
        designed->m_Design = InstrumentDesign::DesignInstrument(sample, m_Periods[index], m_NoteFrames[index]);
        // Both tables are checked before either is written, so no wave program is left behind when
        // the pulse program does not fit.
        const InstrumentDesign::DesignedInstrument& design = designed->m_Design;
        // A table without room for the programs keeps the fixed instrument.
        if (FreeRows(m_Interface, TableKind::Wave) < static_cast<int>(design.m_WaveProgram.size()) ||
            FreeRows(m_Interface, TableKind::Pulse) < static_cast<int>(design.m_PulseProgram.size()))
        {
            // Remembered so that later requests get the same answer without designing again.
            m_KeepsFixed[index] = true;
            return nullptr;
        }
        const int wave = m_Interface.AppendToTable(TableKind::Wave, design.m_WaveProgram);
        const int pulse = m_Interface.AppendToTable(TableKind::Pulse, design.m_PulseProgram);
        const InstrumentDesign::Adsr envelope = design.AtVolume(sample.m_Volume);
        // A negative table index becomes row 0, where FixedRow's programs start as well.
        designed->m_Row = { envelope.AttackDecay(), envelope.SustainRelease(), InstrumentFlag::HardRestart, 0x00,
                            static_cast<unsigned char>(std::max(pulse, 0)), static_cast<unsigned char>(std::max(wave, 0)) };
        m_Designs[index] = std::move(designed);
        return m_Designs[index].get();
    }

    const std::vector<unsigned char>& ModInstruments::InstrumentRow(int inSample)
    {
        const Designed* designed = Design(inSample);
        return designed ? designed->m_Row : FixedRow;
    }

    ModInstruments::CommandRow ModInstruments::VolumeCommand(int inSample, int inVolume)
    {
        // Sample 0 must not reach Design, which asserts 1 to 31.
        Designed* designed = inSample != 0 ? Design(inSample) : nullptr;
        // Four volumes share a level: 1 to 4 give 0x06, 5 gives 0x16 and 64 gives 0xf6. Volume 0
        // is outside the range, as -4 masked with 0xf0 would be the loudest level.
        if (!designed)
        {
            // Volumes 1 to 64 as sustain levels 0 to 15, with the fixed release.
            return { CommandType::Adsr, 0x00, static_cast<unsigned char>((((inVolume - 1) * 4) & 0xf0) + FixedRelease) };
        }
        std::optional<InstrumentDesign::Adsr>& known = designed->m_Volumes[static_cast<std::size_t>(std::clamp(inVolume, 0, 64))];
        if (!known)
            known = designed->m_Design.AtVolume(inVolume);
        const InstrumentDesign::Adsr envelope = *known;
        const CommandRow row = { CommandType::Adsr, envelope.AttackDecay(), envelope.SustainRelease() };
        if (FreeRows(m_Interface, TableKind::Commands) > CommandReserve)
            return row;

        // The command table is nearly full: an ADSR row already there serves, the one of the
        // same attack and decay and the nearest sustain level first.
        const Interface::Table commands = m_Interface.GetTable(TableKind::Commands);
        // The search below reads three bytes per row, so a table of another width gets the exact
        // row.
        if (commands.m_ColumnCount != static_cast<int>(row.size()))
            return row;
        // Stays the answer when the table holds no ADSR row at all.
        CommandRow best = row;
        int bestDistance = -1;
        for (int index = 0; index < commands.m_UsedRowCount; ++index)
        {
            const auto first = commands.m_Bytes.begin() + index * commands.m_ColumnCount;
            const CommandRow other = { first[0], first[1], first[2] };
            if (other[0] != CommandType::Adsr)
                continue;
            // The 16 outweighs the largest sustain difference, 15. For a wanted sustain of 10, a
            // row with the same attack and decay at sustain 3 scores 7 and beats one with another
            // attack at sustain 10, which scores 16. The release is not compared.
            const int distance = (other[1] != row[1] ? 16 : 0) + std::abs((other[2] >> 4) - (row[2] >> 4));
            if (bestDistance < 0 || distance < bestDistance)
            {
                best = other;
                bestDistance = distance;
            }
        }
        return best;
    }

    void ModInstruments::PrintReport(std::ostream& inStream) const
    {
        for (int sample = 1; sample <= ModModule::SampleCount; ++sample)
        {
            const auto& designed = m_Designs[static_cast<std::size_t>(sample - 1)];
            // Designs exist only for samples already asked for, so the report is complete only
            // after the conversion has requested its instruments.
            if (!designed)
                continue;
            // The fill character persists in a stream, unlike the width, so it is set back to a
            // space.
            inStream << "  Instrument " << std::setw(2) << std::setfill('0') << sample << std::setfill(' ') << " "
                     << TrimmedName(m_Module.GetSampleName(sample)) << ": " << designed->m_Design.m_Description << "\n";
        }
        inStream << std::flush;
    }
}
