/*
 * Collects subtunes, instruments, tables and patterns and lays them out as one byte stream on
 * demand. The adding methods return the builder so that calls can be chained, and kinds can be
 * added in mixed order because Build() writes the sections in its own fixed order.
 * SectionOffsets() does not look at built bytes but repeats the size arithmetic of Build(), so a
 * layout change in one must be made in the other too.
 */
#include "support/sng_builder.h"

#include <algorithm>

namespace TestSupport
{
    namespace
    {
        constexpr unsigned char EndMark = 0xff;
        constexpr int HeaderSize = 100;
        constexpr int NameSize = 16;
    }

    SngBuilder& SngBuilder::Subtune(const Bytes& inChannel1, const Bytes& inChannel2, const Bytes& inChannel3)
    {
        m_Subtunes.push_back({ inChannel1, inChannel2, inChannel3 });
        return *this;
    }

    SngBuilder& SngBuilder::Instrument(const SngInstrument& inInstrument)
    {
        m_Instruments.push_back(inInstrument);
        return *this;
    }

    // Replaces the rows set before for this table, whereas subtunes, instruments and patterns are
    // appended.
    SngBuilder& SngBuilder::Table(int inIndex, const TableRows& inRows)
    {
        m_Tables[inIndex] = inRows;
        return *this;
    }

    SngBuilder& SngBuilder::Pattern(const std::vector<SngRow>& inRows)
    {
        m_Patterns.push_back(inRows);
        return *this;
    }

    // Writes the row count, then the first column of all rows, then the second: rows {1,2} and
    // {3,4} become 2, 1, 3, 2, 4. The count is a single byte, so it can express at most 255 rows.
    void SngBuilder::AppendTable(Bytes& ioBytes, const TableRows& inRows)
    {
        ioBytes.push_back(static_cast<unsigned char>(inRows.size()));
        for (int column = 0; column < 2; ++column)
        {
            for (const auto& row : inRows)
                ioBytes.push_back(row[column]);
        }
    }

    SngBuilder::Bytes SngBuilder::Build() const
    {
        Bytes bytes = { 'G', 'T', 'S', '5' };
        // Fills the header behind the four identifying letters with zeros.
        bytes.resize(HeaderSize);

        bytes.push_back(static_cast<unsigned char>(m_Subtunes.size()));
        for (const auto& subtune : m_Subtunes)
        {
            for (const Bytes& list : subtune)
            {
                // The count includes the end mark but not the restart byte: a list of 3 bytes is
                // counted as 4 and followed by 5 bytes.
                bytes.push_back(static_cast<unsigned char>(list.size() + 1));
                bytes.insert(bytes.end(), list.begin(), list.end());
                bytes.push_back(EndMark);
                bytes.push_back(0);
            }
        }

        bytes.push_back(static_cast<unsigned char>(m_Instruments.size()));
        for (const SngInstrument& instrument : m_Instruments)
        {
            bytes.insert(bytes.end(), { instrument.m_AttackDecay, instrument.m_SustainRelease, instrument.m_WavePointer, instrument.m_PulsePointer,
                                        instrument.m_FilterPointer, instrument.m_VibratoSpeed, instrument.m_VibratoDelay, instrument.m_GateTimer,
                                        instrument.m_FirstWave });
            // A longer name is cut to 16 bytes and a shorter one is padded with zeros; a name of
            // exactly 16 has no zero behind it.
            Bytes name(NameSize, 0);
            std::copy_n(instrument.m_Name.begin(), std::min<std::size_t>(instrument.m_Name.size(), NameSize), name.begin());
            bytes.insert(bytes.end(), name.begin(), name.end());
        }

        for (const TableRows& table : m_Tables)
            AppendTable(bytes, table);

        bytes.push_back(static_cast<unsigned char>(m_Patterns.size()));
        for (const auto& pattern : m_Patterns)
        {
            // The end row counts as a row, so 2 given rows are stored as count 3 and 12 bytes.
            bytes.push_back(static_cast<unsigned char>(pattern.size() + 1));
            for (const SngRow& row : pattern)
                bytes.insert(bytes.end(), { row.m_Note, row.m_Instrument, row.m_Command, row.m_Parameter });
            bytes.insert(bytes.end(), { EndMark, 0, 0, 0 });
        }
        return bytes;
    }

    std::array<std::size_t, SngBuilder::SectionCount> SngBuilder::SectionOffsets() const
    {
        std::array<std::size_t, SectionCount> offsets = {};
        std::size_t offset = HeaderSize;
        offsets[SubtuneCount] = offset++;
        offsets[OrderLists] = offset;
        for (const auto& subtune : m_Subtunes)
        {
            // The 3 extra bytes are the count, the end mark and the restart byte.
            for (const Bytes& list : subtune)
                offset += list.size() + 3;
        }
        offsets[Instruments] = offset;
        // One count byte, then 9 parameter bytes and 16 name bytes for each instrument.
        offset += 1 + 25 * m_Instruments.size();
        for (int table = 0; table < 4; ++table)
        {
            // Relies on the four table sections being consecutive in the enum and in the same
            // order as m_Tables.
            offsets[WaveTable + table] = offset;
            offset += 1 + 2 * m_Tables[table].size();
        }
        offsets[Patterns] = offset;
        return offsets;
    }
}
