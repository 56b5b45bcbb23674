/*
 * Derives facts and output from a parsed driver description. One scan of the order lists finds the
 * highest sequence index, and the end address of the music data builds on that scan. The other two
 * functions write a song file's interrupt routine through a file writer and pick the data source
 * class that fits a table's layout. Nothing is kept between calls, so each result depends on the
 * arguments alone.
 */
#include "runtime/editor/driver/driver_utils.h"

#include "runtime/editor/datasources/datasource_table_column_major.h"
#include "runtime/editor/datasources/datasource_table_row_major.h"
#include "runtime/emulation/cpumemory.h"
#include "utils/assertion.h"
#include "utils/c64file.h"

#include <algorithm>

namespace Editor
{
    namespace DriverUtils
    {
        // Walks each track's order list and keeps the largest byte below 0x80. The result is 0
        // without a parsed music data block or when no such byte turns up, the same as when only
        // sequence 0 is used. The list A0 00 05 03 FF gives 5.
        unsigned char GetHighestSequenceIndexUsed(const DriverInfo& inDriverInfo, const Emulation::IMemoryRandomReadAccess& inMemory)
        {
            if (!inDriverInfo.HasParsedHeaderBlock(DriverInfo::ID_MusicData))
                return 0;

            const DriverInfo::MusicData& music = inDriverInfo.GetMusicData();
            unsigned char highest = 0;
            for (unsigned int track = 0; track < music.m_TrackCount; ++track)
            {
                // Order lists lie back to back in slots of equal size: with track 1 at $2000 and a
                // size of $100, track index 2 starts at $2200.
                const unsigned short orderList = static_cast<unsigned short>(music.m_OrderListTrack1Address + track * music.m_OrderListSize);
                for (unsigned int i = 0; i < music.m_OrderListSize; ++i)
                {
                    const unsigned char value = inMemory[static_cast<int>(orderList + i)];
                    // 0xFF ends the list early; what follows it in the slot must not raise the
                    // result.
                    if (value == 0xFF)
                        break;
                    // Bytes from 0x80 to 0xFE are not sequence indices; they are stepped over
                    // without ending the scan.
                    if (value < 0x80)
                        highest = std::max(highest, value);
                }
            }
            return highest;
        }

        // The end is exclusive and counts the highest slot in full. With highest index 5, slots of
        // $100 bytes and sequence 00 at $2000 it is 6 * $100 + $2000 = $2600. At least one slot is
        // counted, even if the order lists name none.
        unsigned short GetEndOfMusicDataAddress(const DriverInfo& inDriverInfo, const Emulation::IMemoryRandomReadAccess& inMemory)
        {
            QMR_ASSERT(inDriverInfo.IsValid());
            const DriverInfo::MusicData& music = inDriverInfo.GetMusicData();
            const unsigned int highest = GetHighestSequenceIndexUsed(inDriverInfo, inMemory);
            return static_cast<unsigned short>((highest + 1) * music.m_SequenceSize + music.m_Sequence00Address);
        }

        // The routine only works at the address it is written to, because its handler address is
        // patched in. The vector at $0314 is changed between SEI and CLI so that no interrupt can
        // jump through a half-written address. ROR on $D019 writes the raster flag back, which
        // acknowledges the interrupt; otherwise it would fire again at once.
        void InsertIRQ(const DriverInfo& inDriverInfo, Utility::C64FileWriter& inWriter)
        {
            const DriverInfo::DriverCommon& common = inDriverInfo.GetDriverCommon();
            // Taken before WriteBytes moves the writer on. Written at $1000, the routine has its
            // handler at $1020, patched in as $20 and $10.
            const unsigned short handler = static_cast<unsigned short>(inWriter.GetWriteAddress() + 32);
            const auto low = [](unsigned short inWord) { return static_cast<unsigned char>(inWord & 0xFF); };
            const auto high = [](unsigned short inWord) { return static_cast<unsigned char>(inWord >> 8); };

            // Set-up: initialise the driver, then hook a raster interrupt at line $32 that calls the
            // driver's update once per frame and goes on into the KERNAL's handler.
            const unsigned char routine[IRQRoutineSize] = {
                0xA9, 0x00,                                                 // LDA #$00
                0x20, low(common.m_InitAddress), high(common.m_InitAddress), // JSR init
                0x78,                                                       // SEI
                0xA2, 0x00,                                                 // LDX #$00
                0x8E, 0x0E, 0xDC,                                           // STX $DC0E
                0xE8,                                                       // INX
                0x8E, 0x1A, 0xD0,                                           // STX $D01A
                0xA9, low(handler),                                         // LDA #<handler
                0x8D, 0x14, 0x03,                                           // STA $0314
                0xA9, high(handler),                                        // LDA #>handler
                0x8D, 0x15, 0x03,                                           // STA $0315
                0xA9, 0x32,                                                 // LDA #$32
                0x8D, 0x12, 0xD0,                                           // STA $D012
                0x58,                                                       // CLI
                0x60,                                                       // RTS
                0xA9, 0x1B,                                                 // handler: LDA #$1B
                0x8D, 0x11, 0xD0,                                           // STA $D011
                0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA,                         // NOP x 6
                0xEE, 0x20, 0xD0,                                           // INC $D020
                0x20, low(common.m_UpdateAddress), high(common.m_UpdateAddress), // JSR update
                0xCE, 0x20, 0xD0,                                           // DEC $D020
                0x6E, 0x19, 0xD0,                                           // ROR $D019
                0x4C, 0x31, 0xEA,                                           // JMP $EA31
            };
            // IRQRoutineSize must match the byte list: a longer list does not compile, a shorter
            // one is padded with zeros.
            inWriter.WriteBytes(routine, IRQRoutineSize);
        }

        std::shared_ptr<DataSourceTable> CreateTableDataSource(const DriverInfo::TableDefinition& inTableDefinition, Emulation::CPUMemory* inCPUMemory)
        {
            const DriverInfo::TableDefinition& table = inTableDefinition;
            // Every layout other than ColumnMajor falls through to the row-major source.
            if (table.m_DataLayout == DriverInfo::TableDefinition::ColumnMajor)
                return std::make_shared<DataSourceTableColumnMajor>(inCPUMemory, table.m_Address, table.m_RowCount, table.m_ColumnCount);
            return std::make_shared<DataSourceTableRowMajor>(inCPUMemory, table.m_Address, table.m_RowCount, table.m_ColumnCount);
        }
    }
}
