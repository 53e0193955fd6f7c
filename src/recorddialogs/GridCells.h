#pragma once

#include "forms/RecordGrid.h"

#include <QString>

namespace tessarind::recorddialogs {

// Writes one cell the way every save does: the column becomes current and is aligned left
// and top, then the row becomes current and the current cell takes the text. After a row's
// cells are written in column order the current cell is that row's last column.
inline void writeCell(forms::RecordGrid& grid, int row, int column, const QString& text) {
    grid.setCurrentColumn(column);
    grid.setColumnAlignment(column, Qt::AlignLeft | Qt::AlignTop);
    grid.setCurrentRow(row);
    grid.setCellText(row, column, text);
}

} // namespace tessarind::recorddialogs
