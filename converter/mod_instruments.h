#pragma once

// The instruments of a MOD conversion. The plain conversion gives every sample one fixed sound;
// the extended one designs each used sample's instrument from its data at the period the song
// plays it most, writes its wave and pulse programs, and turns a volume into the sustain level
// of that instrument's envelope.
#include <array>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "converter/instrument_design/instrument_design.h"
#include "converter/mod_module.h"

namespace QMR
{
    class Interface;
}

namespace Converter
{
    class ModInstruments final
    {
    public:
        // Under inDesigned, warns once about samples whose data the file cuts short: they keep
        // the fixed instrument.
        ModInstruments(QMR::Interface& inInterface, const ModModule& inModule, bool inDesigned);

        // The six bytes of sample 1 to 31's instrument row; a designed sample's programs are
        // written into the tables the first time.
        const std::vector<unsigned char>& InstrumentRow(int inSample);
        // The ADSR command row for a volume (1 to 64) on a note of sample inSample (0: not known).
        // When the command table is nearly full, the nearest ADSR row already in it.
        using CommandRow = std::array<unsigned char, 3>;
        CommandRow VolumeCommand(int inSample, int inVolume);

        // One line per designed instrument, in sample order.
        void PrintReport(std::ostream& inStream) const;

    private:
        struct Designed
        {
            InstrumentDesign::DesignedInstrument m_Design;
            std::vector<unsigned char> m_Row;
            std::array<std::optional<InstrumentDesign::Adsr>, 65> m_Volumes;  // by volume, once worked out
        };

        Designed* Design(int inSample);
        // Reads the order positions of the song row by row (at its speeds, to a pattern break):
        // the period each sample's notes have most often, and how long they mostly last.
        void CountNotes();

        QMR::Interface& m_Interface;
        const ModModule& m_Module;
        bool m_Designed;
        std::array<unsigned int, ModModule::SampleCount> m_Periods = {};
        std::array<int, ModModule::SampleCount> m_NoteFrames = {};  // 0: not known
        std::array<std::unique_ptr<Designed>, ModModule::SampleCount> m_Designs;
        std::array<bool, ModModule::SampleCount> m_KeepsFixed = {};  // no data, no notes or no table room
    };
}
