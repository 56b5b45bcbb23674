/*
 * Runs Converter::CompactFilterRows on small three-byte-per-row tables and compares the whole
 * table afterwards. Compact flattens the listed rows into a zeroed buffer of fixed height, makes
 * the call with the used row count and the jump format, and cuts the buffer back into rows. Padded
 * brings the expected rows to the same height, so rows freed at the end must come back as zeros.
 * The tests cover tables that shrink, tables that must not change and a table without a spare row.
 */
#include "converter/sng_filter_compaction.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
    using Row = std::array<unsigned char, 3>;
    using Rows = std::vector<Row>;

    // Compact copies every listed row into a buffer of this height, so a case may list at most ten
    // rows.
    constexpr int RowCount = 10;

    // Describes a jump row: 0x7f in column 0, with the target row in all eight bits of column 2. {
    // 0x7f, 0x00, 0x03 } is a jump to row 3.
    QMR::Interface::WrapFormat FilterWrapFormat()
    {
        QMR::Interface::WrapFormat format;
        format.m_MarkerColumn = 0;
        format.m_MarkerValues = { 0x7f };
        format.m_TargetColumn = 2;
        format.m_TargetMask = 0xff;
        return format;
    }

    // The used row count as the song interface computes it: up to the last row holding a non-zero byte.
    int UsedRowCount(const Rows& inRows)
    {
        int used = 0;
        for (int row = 0; row < static_cast<int>(inRows.size()); ++row)
        {
            // A zero row in the middle does not end the count, because a later non-zero row raises
            // it again. An empty or all-zero list gives 0.
            if (inRows[row] != Row{ 0, 0, 0 })
                used = row + 1;
        }
        return used;
    }

    Rows Compact(const Rows& inRows)
    {
        std::vector<unsigned char> bytes(RowCount * 3, 0);
        for (std::size_t row = 0; row < inRows.size(); ++row)
            std::copy(inRows[row].begin(), inRows[row].end(), bytes.begin() + row * 3);

        // The used row count comes from the rows as listed, before anything is moved.
        Converter::CompactFilterRows(bytes, RowCount, 3, UsedRowCount(inRows), FilterWrapFormat());

        Rows result(RowCount);
        for (int row = 0; row < RowCount; ++row)
            std::copy_n(bytes.begin() + row * 3, 3, result[row].begin());
        return result;
    }

    Rows Padded(Rows inRows)
    {
        inRows.resize(RowCount, Row{ 0, 0, 0 });
        return inRows;
    }

    struct Case
    {
        std::string m_Name;
        Rows m_Before;
        Rows m_After;
    };

    // In the first case rows 1 and 2 are equal, so one goes, the rows behind it move up by one and
    // the jump target 3 becomes 2. Target 1 lies before the removed row and stays. Target 2 also
    // stays, and row 2 then holds the row that followed the pair.
    TEST(SngFilterCompactionTest, DoubledFilterRowsAreRemovedWithinTheirProgram)
    {
        const Row stop = { 0x7f, 0x00, 0x00 };
        // Where another program follows, the freed row is zeroed right behind the shortened
        // program. Row 4 therefore stays row 4, and the later jump to row 5 needs no change.
        const std::vector<Case> cases = {
            { "filter, cutoff, modulation, jump",
              { stop, { 0x94, 0x00, 0xf1 }, { 0x94, 0x00, 0xf1 }, { 0x00, 0x10, 0x0f }, { 0x7f, 0x00, 0x03 } },
              { stop, { 0x94, 0x00, 0xf1 }, { 0x00, 0x10, 0x0f }, { 0x7f, 0x00, 0x02 } } },
            { "a loop to the kept row keeps its target",
              { stop, { 0x94, 0x00, 0xf1 }, { 0x94, 0x00, 0xf1 }, { 0x00, 0x10, 0x0f }, { 0x7f, 0x00, 0x01 } },
              { stop, { 0x94, 0x00, 0xf1 }, { 0x00, 0x10, 0x0f }, { 0x7f, 0x00, 0x01 } } },
            { "a jump to the removed row is kept as it is",
              { stop, { 0x94, 0x00, 0xf1 }, { 0x94, 0x00, 0xf1 }, { 0x00, 0x10, 0x0f }, { 0x7f, 0x00, 0x02 } },
              { stop, { 0x94, 0x00, 0xf1 }, { 0x00, 0x10, 0x0f }, { 0x7f, 0x00, 0x02 } } },
            { "three equal rows become two",
              { stop, { 0xa5, 0x00, 0x11 }, { 0xa5, 0x00, 0x11 }, { 0xa5, 0x00, 0x11 }, { 0x7f, 0x00, 0x04 } },
              { stop, { 0xa5, 0x00, 0x11 }, { 0xa5, 0x00, 0x11 }, { 0x7f, 0x00, 0x03 } } },
            { "the next program stays where it is",
              { stop, { 0x94, 0x00, 0xf1 }, { 0x94, 0x00, 0xf1 }, { 0x7f, 0x00, 0x01 }, { 0x95, 0x00, 0xf2 }, { 0x00, 0x20, 0x00 }, { 0x7f, 0x00, 0x05 } },
              { stop, { 0x94, 0x00, 0xf1 }, { 0x7f, 0x00, 0x01 }, { 0x00, 0x00, 0x00 }, { 0x95, 0x00, 0xf2 }, { 0x00, 0x20, 0x00 }, { 0x7f, 0x00, 0x05 } } },
            { "a program without jump ends at the last used row",
              { stop, { 0x94, 0x00, 0xf1 }, { 0x94, 0x00, 0xf1 }, { 0x00, 0x10, 0x0f }, { 0x00, 0x20, 0x0f } },
              { stop, { 0x94, 0x00, 0xf1 }, { 0x00, 0x10, 0x0f }, { 0x00, 0x20, 0x0f } } },
            { "a doubled row right in front of the jump",
              { stop, { 0x00, 0x10, 0x0f }, { 0x94, 0x00, 0xf1 }, { 0x94, 0x00, 0xf1 }, { 0x7f, 0x00, 0x01 } },
              { stop, { 0x00, 0x10, 0x0f }, { 0x94, 0x00, 0xf1 }, { 0x7f, 0x00, 0x01 } } },
        };
        for (const Case& test : cases)
            EXPECT_EQ(Compact(test.m_Before), Padded(test.m_After)) << test.m_Name;
    }

    TEST(SngFilterCompactionTest, ProgramsWithoutDoubledFilterRowsStayAsTheyAre)
    {
        const Row stop = { 0x7f, 0x00, 0x00 };
        // Each list is both input and expectation. The rows with 0x80 sit exactly on the limit,
        // which shows that the first byte has to be greater than 0x80 and not equal to it.
        const std::vector<Rows> unchanged = {
            // A filter row with nothing equal behind it, and its jump.
            { stop, { 0x94, 0x00, 0xf1 }, { 0x00, 0x10, 0x0f }, { 0x7f, 0x00, 0x02 } },
            // Equal rows whose first byte is not above 0x80 are kept.
            { stop, { 0x80, 0x00, 0xf1 }, { 0x80, 0x00, 0xf1 }, { 0x7f, 0x00, 0x01 } },
            { stop, { 0x00, 0x10, 0x0f }, { 0x00, 0x10, 0x0f }, { 0x7f, 0x00, 0x01 } },
            // Rows that differ only in their last column.
            { stop, { 0x94, 0x00, 0xf1 }, { 0x94, 0x00, 0xf2 }, { 0x7f, 0x00, 0x02 } },
            // Row 0 is never compared with row 1.
            { { 0x94, 0x00, 0xf1 }, { 0x94, 0x00, 0xf1 }, { 0x7f, 0x00, 0x00 } },
            // Doubled jump rows are not filter rows.
            { stop, { 0x94, 0x00, 0xf1 }, { 0x7f, 0x00, 0x01 }, { 0x7f, 0x00, 0x01 } },
        };
        for (const Rows& rows : unchanged)
            EXPECT_EQ(Compact(rows), Padded(rows));
    }

    // All ten rows are used and no jump ends the program, so the walk has to stop at the table's
    // end. Comparing row 9 with a following row would read outside the buffer.
    TEST(SngFilterCompactionTest, ATableFullToItsLastRowIsWalkedWithoutReadingPastIt)
    {
        Rows rows(RowCount, Row{ 0x00, 0x10, 0x0f });
        rows[RowCount - 2] = { 0x94, 0x00, 0xf1 };
        rows[RowCount - 1] = { 0x94, 0x00, 0xf1 };
        // Copied after the pair is written, so the expectation differs from the input in row 9
        // alone. The equal rows 0 to 7 start with 0x00 and must survive.
        Rows expected = rows;
        expected[RowCount - 1] = { 0, 0, 0 };
        EXPECT_EQ(Compact(rows), expected);
    }
}
