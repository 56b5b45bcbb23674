/*
 * Loads the row texts of one table into an editable list and writes them back under the same table
 * ID and row, so edits reach the text store only on a push.
 */
#include "runtime/editor/datasources/datasource_table_text.h"

#include "runtime/editor/auxilarydata/auxilary_data_table_text.h"

namespace Editor
{
    DataSourceTableText::DataSourceTableText(int inTableID, int inRowCount, AuxilaryDataTableText& inTableText)
        : m_TableID(inTableID)
        , m_RowCount(inRowCount)
        , m_TableText(inTableText)
    {
        PullDataFromSource();
    }

    bool DataSourceTableText::PullDataFromSource()
    {
        // Without this, a repeated pull would append a second set of rows.
        m_List.clear();
        for (int row = 0; row < m_RowCount; ++row)
            m_List.push_back(m_TableText.GetText(m_TableID, static_cast<unsigned int>(row)));
        return true;
    }

    bool DataSourceTableText::PushDataToSource()
    {
        for (size_t row = 0; row < m_List.size(); ++row)
            m_TableText.SetText(m_TableID, static_cast<unsigned int>(row), m_List[row]);
        return true;
    }
}
