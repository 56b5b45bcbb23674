#pragma once

// A reader of the driver's descriptor block stream written for the tests, independent of the
// project's own parser, so that the two can be checked against each other.
#include "drivers/driver_image.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace DriverTest
{
    struct TableDescription
    {
        std::uint8_t m_Type = 0;
        std::uint8_t m_ID = 0;
        std::uint8_t m_TextFieldSize = 0;
        std::string m_Name;
        std::uint8_t m_DataLayout = 0;
        std::uint16_t m_Address = 0;
        std::uint16_t m_ColumnCount = 0;
        std::uint16_t m_RowCount = 0;

        std::uint32_t GetByteSize() const { return static_cast<std::uint32_t>(m_ColumnCount) * m_RowCount; }
        // Cell address for the column-major layout.
        std::uint32_t CellAddress(int inRow, int inColumn) const { return m_Address + inColumn * m_RowCount + inRow; }
    };

    struct DescriptorContents
    {
        std::string m_Error;                    // empty when the stream read cleanly
        std::vector<std::uint8_t> m_BlockIDs;   // in stream order

        std::uint8_t m_DriverType = 0xff;
        std::uint16_t m_DriverSize = 0;
        std::string m_DriverName;
        std::uint16_t m_CodeTop = 0;
        std::uint16_t m_CodeSize = 0;
        std::uint8_t m_VersionMajor = 0;
        std::uint8_t m_VersionMinor = 0;

        std::array<std::uint16_t, 18> m_CommonWords{};
        std::vector<TableDescription> m_Tables;
        std::vector<std::string> m_InstrumentTexts;

        std::uint8_t m_TrackCount = 0;
        std::uint16_t m_OrderListPointersLow = 0;
        std::uint16_t m_OrderListPointersHigh = 0;
        std::uint8_t m_SequenceCount = 0;
        std::uint16_t m_SequencePointersLow = 0;
        std::uint16_t m_SequencePointersHigh = 0;
        std::uint16_t m_OrderListSize = 0;
        std::uint16_t m_OrderList0 = 0;
        std::uint16_t m_SequenceSize = 0;
        std::uint16_t m_Sequence0 = 0;

        std::vector<std::uint8_t> m_ExtraCommandTypes;  // block 10

        std::uint16_t InitAddress() const { return m_CommonWords[0]; }
        std::uint16_t StopAddress() const { return m_CommonWords[1]; }
        std::uint16_t UpdateAddress() const { return m_CommonWords[2]; }
        // The table a song-interface table kind (0 to 8) names, or nullptr.
        const TableDescription* FindTableOfKind(int inKind) const;
    };

    // Reads the stream behind the identifying word; every block must be consumed exactly.
    DescriptorContents ReadDescriptor(const DriverImage& inImage);
}
