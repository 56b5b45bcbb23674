#include "converter/mod_instruments.h"

#include <algorithm>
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
        constexpr unsigned char FixedRelease = 0x06;

        // Rows of a table still free for a cluster.
        int FreeRows(const Interface& inInterface, int inKind)
        {
            const Interface::TableData table = inInterface.GetTableData(inKind);
            return table.m_Table ? table.m_Table->GetRowCount() - inInterface.GetCount(inKind) : 0;
        }

        std::string TrimmedName(const std::string& inName)
        {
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
        CountPeriods();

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

    void ModInstruments::CountPeriods()
    {
        std::array<std::map<unsigned int, int>, ModModule::SampleCount> counts;
        std::array<int, ModModule::ChannelCount> channelSample = {};
        for (int position = 0; position < m_Module.GetSongLength(); ++position)
        {
            const int pattern = m_Module.GetOrderEntry(position);
            for (int row = 0; row < ModModule::RowCount; ++row)
            {
                for (int channel = 0; channel < ModModule::ChannelCount; ++channel)
                {
                    const ModModule::Cell& cell = m_Module.GetCell(pattern, row, channel);
                    if (cell.m_Sample != 0)
                        channelSample[static_cast<std::size_t>(channel)] = cell.m_Sample;
                    const int sample = channelSample[static_cast<std::size_t>(channel)];
                    if (cell.m_Note != 0 && sample != 0)
                        ++counts[static_cast<std::size_t>(sample - 1)][ModModule::PeriodOfPosition(cell.m_Note - 1)];
                }
            }
        }
        // The most frequent period, the longest on equal counts.
        for (std::size_t sample = 0; sample < counts.size(); ++sample)
        {
            int best = 0;
            for (auto period = counts[sample].rbegin(); period != counts[sample].rend(); ++period)
            {
                if (period->second > best)
                {
                    best = period->second;
                    m_Periods[sample] = period->first;
                }
            }
        }
    }

    const ModInstruments::Designed* ModInstruments::Design(int inSample)
    {
        QMR_ASSERT(inSample >= 1 && inSample <= ModModule::SampleCount);
        const std::size_t index = static_cast<std::size_t>(inSample - 1);
        const ModModule::Sample& sample = m_Module.GetSample(inSample);
        if (m_Designs[index])
            return m_Designs[index].get();
        if (!m_Designed || m_KeepsFixed[index] || !sample.m_IsPresent || sample.m_Data.empty() || m_Periods[index] == 0)
            return nullptr;

        auto designed = std::make_unique<Designed>();
        designed->m_Design = InstrumentDesign::DesignInstrument(sample, m_Periods[index]);
        const InstrumentDesign::DesignedInstrument& design = designed->m_Design;
        // A table without room for the programs keeps the fixed instrument.
        if (FreeRows(m_Interface, TableKind::Wave) < static_cast<int>(design.m_WaveProgram.size()) ||
            FreeRows(m_Interface, TableKind::Pulse) < static_cast<int>(design.m_PulseProgram.size()))
        {
            m_KeepsFixed[index] = true;
            return nullptr;
        }
        const int wave = m_Interface.AppendToTable(TableKind::Wave, design.m_WaveProgram);
        const int pulse = m_Interface.AppendToTable(TableKind::Pulse, design.m_PulseProgram);
        const InstrumentDesign::Adsr envelope = design.AtVolume(sample.m_Volume);
        designed->m_Row = { envelope.AttackDecay(), envelope.SustainRelease(), InstrumentFlag::HardRestart, 0x00,
                            static_cast<unsigned char>(std::max(pulse, 0)), static_cast<unsigned char>(std::max(wave, 0)) };
        m_Designs[index] = std::move(designed);
        return m_Designs[index].get();
    }

    std::vector<unsigned char> ModInstruments::InstrumentRow(int inSample)
    {
        const Designed* designed = Design(inSample);
        return designed ? designed->m_Row : FixedRow;
    }

    std::vector<unsigned char> ModInstruments::VolumeCommand(int inSample, int inVolume)
    {
        const Designed* designed = inSample != 0 ? Design(inSample) : nullptr;
        if (!designed)
        {
            // Volumes 1 to 64 as sustain levels 0 to 15, with the fixed release.
            return { CommandType::Adsr, 0x00, static_cast<unsigned char>((((inVolume - 1) * 4) & 0xf0) + FixedRelease) };
        }
        const InstrumentDesign::Adsr envelope = designed->m_Design.AtVolume(inVolume);
        return { CommandType::Adsr, envelope.AttackDecay(), envelope.SustainRelease() };
    }

    void ModInstruments::PrintReport(std::ostream& inStream) const
    {
        for (int sample = 1; sample <= ModModule::SampleCount; ++sample)
        {
            const auto& designed = m_Designs[static_cast<std::size_t>(sample - 1)];
            if (!designed)
                continue;
            inStream << "  Instrument " << std::setw(2) << std::setfill('0') << sample << std::setfill(' ') << " "
                     << TrimmedName(m_Module.GetSampleName(sample)) << ": " << designed->m_Design.m_Description << "\n";
        }
        inStream << std::flush;
    }
}
