#include "converter/qmr_interface.h"

#include "runtime/editor/auxilarydata/auxilary_data_collection.h"
#include "runtime/editor/datasources/datasource_table.h"
#include "runtime/editor/datasources/datasource_table_text.h"
#include "runtime/editor/driver/driver_info.h"
#include "runtime/emulation/cpumemory.h"
#include "utils/assertion.h"
#include "utils/run_end.h"

#include <iostream>

namespace QMR
{
    namespace
    {
        using Row = std::vector<unsigned char>;

        // Newly written rows are reported by the low 8 bits of their index.
        int WrittenRowResult(int inRow)
        {
            return inRow & 0xff;
        }

        bool ClusterMatchesAt(const Interface::Table& inTable, const std::vector<Row>& inCluster, int inStartRow)
        {
            for (size_t row = 0; row < inCluster.size(); ++row)
            {
                const auto table_row = inTable.m_Bytes.begin() + (inStartRow + row) * inTable.m_ColumnCount;
                if (!std::equal(inCluster[row].begin(), inCluster[row].end(), table_row))
                    return false;
            }
            return true;
        }
    }

    bool Interface::IsTableSupported(int inKind, bool inEndRunIfMissing) const
    {
        const bool supported = inKind >= 0 && inKind < TableKind::Count && m_DriverDetails.m_TableColumnCount[inKind] != 0;
        if (supported || !inEndRunIfMissing)
            return supported;

        std::cerr << "\nERROR: The specified table is not defined in this driver." << std::endl;
        Utility::EndFailedRun();
    }

    int Interface::GetLastUnusedRow(const std::shared_ptr<Editor::DataSourceTable>& inTable) const
    {
        const int column_count = inTable->GetColumnCount();
        for (int index = inTable->GetRowCount() * column_count - 1; index >= 0; --index)
        {
            if ((*inTable)[index] != 0)
                return index / column_count + 1;
        }
        return 0;
    }

    int Interface::GetCount(int inKind) const
    {
        IsTableSupported(inKind, true);
        return GetLastUnusedRow(GetTableData(inKind).m_Table);
    }

    Interface::Table Interface::GetTable(int inKind) const
    {
        IsTableSupported(inKind, true);
        const TableData table_data = GetTableData(inKind);
        Editor::DataSourceTable& source = *table_data.m_Table;

        Table table;
        table.m_Name = table_data.m_Name;
        table.m_ColumnCount = source.GetColumnCount();
        table.m_UsedRowCount = GetLastUnusedRow(table_data.m_Table);
        const int byte_count = table.m_UsedRowCount * table.m_ColumnCount;
        table.m_Bytes.reserve(byte_count);
        for (int index = 0; index < byte_count; ++index)
            table.m_Bytes.push_back(source[index]);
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
    }

    bool Interface::EditTableRow(int inKind, int inRow, std::vector<unsigned char> inBytes)
    {
        IsTableSupported(inKind, true);
        TableData table_data = GetTableData(inKind);
        const size_t column_count = table_data.m_ColumnCount;
        QMR_ASSERT(inBytes.size() == column_count);

        if (inKind == TableKind::Commands && !IsCommandSupported(inBytes[m_CommandTypeColumn], true))
            return false;

        Editor::DataSourceTable& source = *table_data.m_Table;
        for (size_t column = 0; column < column_count; ++column)
            source[inRow * static_cast<int>(column_count) + static_cast<int>(column)] = inBytes[column];

        PushTableToSource(table_data);
        return true;
    }

    bool Interface::EditTableRowText(int inKind, int inRow, const std::string& inText)
    {
        IsTableSupported(inKind, true);
        const TableData table_data = GetTableData(inKind);
        if (table_data.m_TextFieldSize == 0)
        {
            std::cerr << "WARNING: The \"" << table_data.m_Name << "\" table in this driver does not have descriptions." << std::endl;
            return false;
        }

        Editor::DataSourceTableText texts(table_data.m_ID, table_data.m_RowCount, m_DriverInfo->GetAuxilaryDataCollection().GetTableText());
        texts[inRow] = inText;
        texts.PushDataToSource();
        return true;
    }

    int Interface::AppendToTable(int inKind, const std::vector<unsigned char>& inRow)
    {
        return AppendToTable(inKind, std::vector<Row>{ inRow });
    }

    int Interface::AppendToTable(int inKind, const std::vector<std::vector<unsigned char>>& inCluster)
    {
        const Table table = GetTable(inKind);
        const TableData table_data = GetTableData(inKind);
        for (const Row& row : inCluster)
            QMR_ASSERT(row.size() == static_cast<size_t>(table.m_ColumnCount));

        const int used_row_count = table.m_UsedRowCount;
        const int cluster_size = static_cast<int>(inCluster.size());
        if (cluster_size == 0)
            return WrittenRowResult(used_row_count);

        for (int start_row = 0; start_row + cluster_size <= used_row_count; ++start_row)
        {
            if (ClusterMatchesAt(table, inCluster, start_row))
                return start_row;
        }

        if (used_row_count + cluster_size > table_data.m_RowCount)
        {
            std::cerr << "\nSong is too complex; exceeded the " << table_data.m_RowCount << " rows available in the \"" << table_data.m_Name << "\" table." << std::endl;
            Utility::EndFailedRun();
        }

        for (int row = 0; row < cluster_size; ++row)
        {
            if (!EditTableRow(inKind, used_row_count + row, inCluster[row]))
                return -1;
        }
        return WrittenRowResult(used_row_count);
    }
}
