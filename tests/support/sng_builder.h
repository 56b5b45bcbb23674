#pragma once

// Builds GoatTracker 2 song files for tests, section by section, and tells where each section
// starts so that tests can cut a file short inside any of them.

#include <array>
#include <string>
#include <vector>

namespace TestSupport
{
    struct SngInstrument
    {
        unsigned char m_AttackDecay = 0x09;
        unsigned char m_SustainRelease = 0x00;
        unsigned char m_WavePointer = 0;
        unsigned char m_PulsePointer = 0;
        unsigned char m_FilterPointer = 0;
        unsigned char m_VibratoSpeed = 0;
        unsigned char m_VibratoDelay = 0;
        unsigned char m_GateTimer = 0x02;
        unsigned char m_FirstWave = 0x09;
        std::string m_Name;
    };

    // One pattern row: note, instrument, command, parameter.
    struct SngRow
    {
        unsigned char m_Note = 0xbd;
        unsigned char m_Instrument = 0;
        unsigned char m_Command = 0;
        unsigned char m_Parameter = 0;
    };

    class SngBuilder
    {
    public:
        using Bytes = std::vector<unsigned char>;
        using TableRows = std::vector<std::array<unsigned char, 2>>;

        // The sections in file order, as indices into SectionOffsets().
        enum Section
        {
            SubtuneCount,
            OrderLists,
            Instruments,
            WaveTable,
            PulseTable,
            FilterTable,
            SpeedTable,
            Patterns,
            SectionCount
        };

        // Three order lists for one subtune; the end mark and a restart byte of 0 are added to each.
        SngBuilder& Subtune(const Bytes& inChannel1, const Bytes& inChannel2, const Bytes& inChannel3);
        SngBuilder& Instrument(const SngInstrument& inInstrument);
        SngBuilder& Wave(const TableRows& inRows) { return Table(0, inRows); }
        SngBuilder& Pulse(const TableRows& inRows) { return Table(1, inRows); }
        SngBuilder& Filter(const TableRows& inRows) { return Table(2, inRows); }
        SngBuilder& Speed(const TableRows& inRows) { return Table(3, inRows); }
        // A pattern of the given rows; the end row is added.
        SngBuilder& Pattern(const std::vector<SngRow>& inRows);

        Bytes Build() const;
        // Where each section of Build()'s result starts.
        std::array<std::size_t, SectionCount> SectionOffsets() const;

    private:
        SngBuilder& Table(int inIndex, const TableRows& inRows);
        static void AppendTable(Bytes& ioBytes, const TableRows& inRows);

        std::vector<std::array<Bytes, 3>> m_Subtunes;
        std::vector<SngInstrument> m_Instruments;
        TableRows m_Tables[4];
        std::vector<std::vector<SngRow>> m_Patterns;
    };
}
