#pragma once

// Removes the doubled rows that a set-filter row followed by its set-cutoff row leaves in the
// converted filter table, moving the rest of that program up and keeping its loop target.

#include "converter/qmr_interface.h"

#include <vector>

namespace Converter
{
    // inRows holds inRowCount rows of inColumnCount bytes, row by row. Rows 1 to inUsedRowCount - 1
    // are walked; inWrapFormat tells which rows end a program and where they keep their target.
    void CompactFilterRows(std::vector<unsigned char>& inRows, int inRowCount, int inColumnCount, int inUsedRowCount,
                           const QMR::Interface::WrapFormat& inWrapFormat);
}
