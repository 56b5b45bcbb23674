/*
 * Walks the used rows of a filter table once and, where a set-filter row is followed by an
 * identical one, takes out the second. The table is a flat byte buffer edited in place, and
 * FilterRows does the row arithmetic on it. A removal shifts rows only up to the end of the same
 * program, so the programs behind it keep their start rows and just that program's own jump needs
 * correcting. The buffer keeps its size.
 */
#include "converter/sng_filter_compaction.h"

#include "utils/assertion.h"

#include <algorithm>

namespace Converter
{
    namespace
    {
        // Rows whose first byte is above this set the filter; only those come in doubled pairs.
        constexpr unsigned char SetFilterThreshold = 0x80;

        // Holds references to the buffer and the wrap format, so both must outlive it.
        class FilterRows
        {
        public:
            FilterRows(std::vector<unsigned char>& inRows, int inColumnCount, const QMR::Interface::WrapFormat& inWrapFormat)
                : m_Rows(inRows)
                , m_ColumnCount(inColumnCount)
                , m_WrapFormat(inWrapFormat)
            {
            }

            unsigned char& At(int inRow, int inColumn) { return m_Rows[inRow * m_ColumnCount + inColumn]; }

            bool AreEqual(int inRowA, int inRowB) const
            {
                const auto a = m_Rows.begin() + inRowA * m_ColumnCount;
                return std::equal(a, a + m_ColumnCount, m_Rows.begin() + inRowB * m_ColumnCount);
            }

            bool IsWrapMarker(int inRow) const
            {
                // A negative marker column means the table has no markers, so RemoveRow then
                // shifts everything up to the last used row.
                if (m_WrapFormat.m_MarkerColumn < 0)
                    return false;
                const unsigned char value = m_Rows[inRow * m_ColumnCount + m_WrapFormat.m_MarkerColumn];
                const auto& values = m_WrapFormat.m_MarkerValues;
                return std::find(values.begin(), values.end(), value) != values.end();
            }

            // Takes out inRow by moving the rest of its program (up to its next wrap-marker row, or
            // to the last used row) up one row and clearing the row freed at the program's end; a
            // jump back behind inRow keeps pointing at the same data.
            void RemoveRow(int inRow, int inUsedRowCount)
            {
                // If inRow lies just behind the used rows, end is inRow itself: nothing is moved
                // and only that row is cleared.
                int end = std::max(inRow, inUsedRowCount - 1);
                bool ends_in_jump = false;
                for (int row = inRow + 1; row < inUsedRowCount && !ends_in_jump; ++row)
                {
                    ends_in_jump = IsWrapMarker(row);
                    end = ends_in_jump ? row : end;
                }

                const auto first = m_Rows.begin() + inRow * m_ColumnCount;
                // The ranges overlap, which std::copy allows here because the destination starts
                // before the source.
                std::copy(first + m_ColumnCount, m_Rows.begin() + (end + 1) * m_ColumnCount, first);
                std::fill(m_Rows.begin() + end * m_ColumnCount, m_Rows.begin() + (end + 1) * m_ColumnCount, 0);

                if (!ends_in_jump || m_WrapFormat.m_TargetColumn < 0)
                    return;

                const unsigned char mask = m_WrapFormat.m_TargetMask;
                // The marker row has just moved up from end to end - 1, so its target must be read
                // there.
                unsigned char& target = At(end - 1, m_WrapFormat.m_TargetColumn);
                const int row = target & mask;
                // Only targets among the moved rows change. With row 5 removed and the marker at
                // 9, target 7 becomes 6, while 3 and 5 stay. Bits outside the mask are kept.
                if (row > inRow && row <= end)
                    target = static_cast<unsigned char>((target & ~mask) | ((row - 1) & mask));
            }

        private:
            std::vector<unsigned char>& m_Rows;
            int m_ColumnCount;
            const QMR::Interface::WrapFormat& m_WrapFormat;
        };
    }

    void CompactFilterRows(std::vector<unsigned char>& inRows, int inRowCount, int inColumnCount, int inUsedRowCount,
                           const QMR::Interface::WrapFormat& inWrapFormat)
    {
        QMR_ASSERT(inColumnCount > 0);
        QMR_ASSERT(inRows.size() == static_cast<std::size_t>(inRowCount) * inColumnCount);
        QMR_ASSERT(inUsedRowCount <= inRowCount);

        FilterRows rows(inRows, inColumnCount, inWrapFormat);
        // After a removal the walk still goes on to the next row, so each pair loses one row: four
        // equal rows 4 to 7 leave 4 and 5. The used count is not lowered, but cleared rows start
        // with 0 and fail the threshold test.
        for (int row = 1; row < inUsedRowCount && row + 1 < inRowCount; ++row)
        {
            if (rows.At(row, 0) > SetFilterThreshold && rows.AreEqual(row, row + 1))
                rows.RemoveRow(row + 1, inUsedRowCount);
        }
    }
}
