#pragma once

// The descriptive texts of one table's rows, kept in the auxiliary data rather than in memory.
#include "runtime/editor/datasources/datasource_tlist.h"

#include <string>

namespace Editor
{
    class AuxilaryDataTableText;

    class DataSourceTableText final : public DataSourceTList<std::string>
    {
    public:
        DataSourceTableText(int inTableID, int inRowCount, AuxilaryDataTableText& inTableText);

        bool PullDataFromSource();
        bool PushDataToSource() override;

    private:
        int m_TableID;
        int m_RowCount;
        AuxilaryDataTableText& m_TableText;
    };
}
