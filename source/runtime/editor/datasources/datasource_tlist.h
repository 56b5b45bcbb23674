/*
 * Gives list-backed sources their size and index-checked element access; derived classes fill the
 * list, and one that has somewhere to write overrides the push, which here does nothing but report
 * success.
 */
#pragma once

// A data source over a list of items.
#include "runtime/editor/datasources/idatasource.h"
#include "utils/assertion.h"

#include <vector>

namespace Editor
{
    template<typename LIST_ITEM_TYPE>
    class DataSourceTList : public IDataSource
    {
    public:
        int GetSize() const override { return static_cast<int>(m_List.size()); }
        bool PushDataToSource() override { return true; }

        virtual LIST_ITEM_TYPE& operator[](int inIndex)
        {
            QMR_ASSERT(inIndex >= 0);
            QMR_ASSERT(inIndex < static_cast<int>(m_List.size()));
            return m_List[inIndex];
        }

    protected:
        std::vector<LIST_ITEM_TYPE> m_List;
    };
}
