/*
 * Gives access to the driver's tables by kind: counting used rows, copying them out, editing and
 * appending. Calls that take a kind check it first and end the run when the driver lacks that
 * table. Edits go into the shared DataSourceTable and flag the kind as changed; a push under the
 * CPU memory lock then hands the table on and clears the flag. Appending counts the used rows,
 * reuses an equal run of rows if there is one, and otherwise writes behind them. Row texts bypass
 * all this and go into the auxiliary data.
 */
#include "converter/qmr_interface.h"

#include "runtime/editor/auxilarydata/auxilary_data_collection.h"
#include "runtime/editor/auxilarydata/auxilary_data_table_text.h"
#include "runtime/editor/datasources/datasource_table.h"
#include "runtime/editor/driver/driver_info.h"
#include "runtime/emulation/cpumemory.h"
#include "utils/assertion.h"
#include "utils/run_end.h"

#include <cstdint>
#include <cstring>
#include <iostream>

namespace QMR
{
    namespace
    {
        using Row = std::vector<unsigned char>;

        // Newly written rows are reported by the low 8 bits of their index.
        int WrittenRowResult(int inRow)
        {
            // The result lies in 0 to 255, so it cannot be mistaken for the -1 of a rejected row;
            // index 300, for example, is reported as 44.
            return inRow & 0xff;
        }

        // Rows are a few bytes wide: a plain loop beats calling memcmp for each.
        bool SameRow(const unsigned char* inTableRow, const Row& inRow)
        {
            for (size_t column = 0; column < inRow.size(); ++column)
            {
                if (inTableRow[column] != inRow[column])
                    return false;
            }
            return true;
        }

        // The first row from which the used rows of the table hold the given rows, or -1.
        int FindRows(Editor::DataSourceTable& inTable, int inUsedRowCount, const Row* inRows, int inRowCount)
        {
            // This also covers a table without used rows, so below there is a first given row and
            // a first table byte to read.
            if (inRowCount == 0 || inRowCount > inUsedRowCount)
                return -1;

            const size_t column_count = static_cast<size_t>(inTable.GetColumnCount());
            const unsigned char* bytes = &inTable[0];
            // Most start rows differ in their first byte already.
            const unsigned char first_byte = inRows[0][0];
            // Only runs that lie wholly within the used rows count: with 5 used rows and 2 given
            // ones, the starts tried are 0 to 3.
            for (int start_row = 0; start_row + inRowCount <= inUsedRowCount; ++start_row)
            {
                const unsigned char* table_row = bytes + start_row * column_count;
                if (*table_row != first_byte)
                    continue;
                int row = 0;
                while (row < inRowCount && SameRow(table_row, inRows[row]))
                {
                    ++row;
                    table_row += column_count;
                }
                if (row == inRowCount)
                    return start_row;
            }
            return -1;
        }
    }

    bool Interface::IsTableSupported(int inKind, bool inEndRunIfMissing) const
    {
        // The range test must come first, as it guards the array index. A column count of 0 marks
        // a table the driver does not have.
        const bool supported = inKind >= 0 && inKind < TableKind::Count && m_DriverDetails.m_TableColumnCount[inKind] != 0;
        if (supported || !inEndRunIfMissing)
            return supported;

        std::cerr << "\nERROR: The specified table is not defined in this driver." << std::endl;
        // The callers here that pass true ignore the result and index their arrays next, so they
        // rely on this call not returning.
        Utility::EndFailedRun();
    }

    // Gives the index behind the last row with a byte other than 0, which is also the number of
    // used rows. Zero rows between used ones count as used, those at the end do not, and a full
    // table gives its row count.
    int Interface::GetLastUnusedRow(const std::shared_ptr<Editor::DataSourceTable>& inTable) const
    {
        const int byte_count = inTable->GetSize();
        if (byte_count == 0)
            return 0;
        // The end of the last byte other than 0, found from the back eight bytes at a time.
        const unsigned char* bytes = &(*inTable)[0];
        size_t end = static_cast<size_t>(byte_count);
        // With 21 bytes and the last nonzero one at 7, bytes 13 to 20 are skipped as one word; the
        // word at 5 to 12 stops the loop with end still at 13.
        for (std::uint64_t word = 0; end >= sizeof(word); end -= sizeof(word))
        {
            // The words are aligned to the table's end and not to memory, hence the copy instead
            // of a cast pointer.
            std::memcpy(&word, bytes + end - sizeof(word), sizeof(word));
            if (word != 0)
                break;
        }
        // Narrows down the word that stopped the loop, or goes through the fewer than eight bytes
        // left at the front. In the example end drops from 13 to 8, and with 3 columns 7 / 3 + 1
        // gives 3 used rows.
        while (end > 0 && bytes[end - 1] == 0)
            --end;
        return end == 0 ? 0 : static_cast<int>(end - 1) / inTable->GetColumnCount() + 1;
    }

    int Interface::GetCount(int inKind) const
    {
        IsTableSupported(inKind, true);
        return GetLastUnusedRow(m_Tables[inKind].m_Table);
    }

    Interface::Table Interface::GetTable(int inKind) const
    {
        IsTableSupported(inKind, true);
        const TableData& table_data = m_Tables[inKind];
        Editor::DataSourceTable& source = *table_data.m_Table;

        Table table;
        table.m_Name = table_data.m_Name;
        table.m_ColumnCount = source.GetColumnCount();
        table.m_UsedRowCount = GetLastUnusedRow(table_data.m_Table);
        const int byte_count = table.m_UsedRowCount * table.m_ColumnCount;
        // Without used rows m_Bytes stays empty, and the first element of a possibly empty table
        // is not touched.
        if (byte_count > 0)
            table.m_Bytes.assign(&source[0], &source[0] + byte_count);
        return table;
    }

    Interface::WrapFormat Interface::GetWrapFormat(int inKind) const
    {
        IsTableSupported(inKind, true);
        return m_WrapFormats[inKind];
    }

    void Interface::PushTableToSource(TableData inTableData)
    {
        m_CPUMemory->Lock();
        inTableData.m_Table->PushDataToSource();
        m_CPUMemory->Unlock();

        // Several kinds may share one table, so one push settles the flag of each kind that points
        // to it.
        for (int kind = 0; kind < TableKind::Count; ++kind)
        {
            if (m_Tables[kind].m_Table == inTableData.m_Table)
                m_TableChanged[kind] = false;
        }
    }

    void Interface::WriteChangedTables(bool inExceptWrapTables)
    {
        for (int kind = 0; kind < TableKind::Count; ++kind)
        {
            // A marker column of 0 or more identifies a table with wrap markers. Tables held back
            // here keep their flag, so a later call without the exception still pushes them.
            if (m_TableChanged[kind] && !(inExceptWrapTables && m_WrapFormats[kind].m_MarkerColumn >= 0))
                PushTableToSource(m_Tables[kind]);
        }
    }

    bool Interface::EditTableRow(int inKind, int inRow, const std::vector<unsigned char>& inBytes)
    {
        IsTableSupported(inKind, true);
        const size_t column_count = m_Tables[inKind].m_ColumnCount;
        QMR_ASSERT(inBytes.size() == column_count);

        // Checked before any byte is written, so a rejected command leaves both the table and its
        // flag as they were.
        if (inKind == TableKind::Commands && !IsCommandSupported(inBytes[m_CommandTypeColumn], true))
            return false;

        // The row itself is not checked here: callers must pass one that the table has, as
        // AppendRows does by testing the row count first.
        Editor::DataSourceTable& source = *m_Tables[inKind].m_Table;
        for (size_t column = 0; column < column_count; ++column)
            source[inRow * static_cast<int>(column_count) + static_cast<int>(column)] = inBytes[column];
        m_TableChanged[inKind] = true;
        return true;
    }

    bool Interface::EditTableRowText(int inKind, int inRow, const std::string& inText)
    {
        IsTableSupported(inKind, true);
        const TableData& table_data = m_Tables[inKind];
        // A missing text field is no reason to stop: the caller gets false and the run goes on.
        if (table_data.m_TextFieldSize == 0)
        {
            std::cerr << "WARNING: The \"" << table_data.m_Name << "\" table in this driver does not have descriptions." << std::endl;
            return false;
        }

        // The text goes straight into the auxiliary block. Like a push of every row's text, this
        // leaves the block with a text for each row of the table, the rows without one empty.
        QMR_ASSERT(inRow >= 0 && inRow < table_data.m_RowCount);
        Editor::AuxilaryDataTableText& texts = m_DriverInfo->GetAuxilaryDataCollection().GetTableText();
        // A row in range means there is at least one row, so the subtraction cannot wrap around.
        const unsigned int last_row = table_data.m_RowCount - 1u;
        // The last row gets back the text it already has; storing it is what makes the block reach
        // over the whole table.
        texts.SetText(table_data.m_ID, last_row, texts.GetText(table_data.m_ID, last_row));
        texts.SetText(table_data.m_ID, static_cast<unsigned int>(inRow), inText);
        return true;
    }

    int Interface::AppendToTable(int inKind, const std::vector<unsigned char>& inRow)
    {
        return AppendRows(inKind, &inRow, 1);
    }

    int Interface::AppendToTable(int inKind, const std::vector<std::vector<unsigned char>>& inCluster)
    {
        return AppendRows(inKind, inCluster.data(), static_cast<int>(inCluster.size()));
    }

    // Returns the first row of an equal run already in the table, or else the first row newly
    // written. Converted patterns that repeat a command thereby share one row instead of filling
    // the table.
    int Interface::AppendRows(int inKind, const Row* inRows, int inRowCount)
    {
        IsTableSupported(inKind, true);
        const TableData& table_data = m_Tables[inKind];
        Editor::DataSourceTable& source = *table_data.m_Table;
        for (int index = 0; index < inRowCount; ++index)
        {
            const Row& row = inRows[index];
            QMR_ASSERT(row.size() == static_cast<size_t>(source.GetColumnCount()));
        }

        const int used_row_count = GetLastUnusedRow(table_data.m_Table);
        // An empty cluster writes nothing and reports the next free row.
        if (inRowCount == 0)
            return WrittenRowResult(used_row_count);

        const int found_row = FindRows(source, used_row_count, inRows, inRowCount);
        if (found_row >= 0)
            return found_row;

        // Tested for the whole group before the first write: with 256 rows, 253 used and 3 new
        // ones just fit, while 254 used end the run.
        if (used_row_count + inRowCount > table_data.m_RowCount)
        {
            std::cerr << "\nSong is too complex; exceeded the " << table_data.m_RowCount << " rows available in the \"" << table_data.m_Name << "\" table." << std::endl;
            Utility::EndFailedRun();
        }

        for (int row = 0; row < inRowCount; ++row)
        {
            // Fails for a command the driver does not support; the pattern converter turns the -1
            // into an event without a command.
            if (!EditTableRow(inKind, used_row_count + row, inRows[row]))
                return -1;
        }
        return WrittenRowResult(used_row_count);
    }
}
