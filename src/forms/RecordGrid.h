#pragma once

#include "forms/RecordTableModel.h"

#include <QKeySequence>
#include <QList>
#include <QTableView>

#include <cstdint>
#include <vector>

namespace tessarind::forms {

// A category grid as the main window and the record dialogs use it: row 0 is the fixed
// header row (the view's horizontal header) and grid row n shows record n (model row n-1).
// The current cell is the selection, and its row is highlighted whole; row 0 is current only
// when there are no records, and neither the mouse nor the keyboard ever makes it current.
// Wherever the program makes a cell current, the view shows its row from the first column.
//
// Under a filter the grid shows only the matching records, yet rows keep counting records:
// currentRow(), cellText() and setCellText() still mean record n, whichever line of the view
// shows it, so every command acts on the record the user sees without knowing of the filter.
// A change of the record count (an add, a delete, a fill) drops the filter.
class RecordGrid : public QTableView {
    Q_OBJECT
public:
    explicit RecordGrid(int columnCount, QWidget* parent = nullptr);

    RecordTableModel& table() { return model_; }
    const RecordTableModel& table() const { return model_; }

    // The session's records version (records::Session::recordsVersion) the grid was last
    // filled from.
    std::uint64_t recordsVersion() const { return recordsVersion_; }
    void setRecordsVersion(std::uint64_t version) { recordsVersion_ = version; }

    // The grid's rows: the records plus the header row, never less than 1, whatever a
    // filter shows (the view's model counts only the records shown).
    int rows() const { return model_.recordCount() + 1; }
    // Grows or shrinks the grid; a count below 1 counts as 1. A current row beyond the new
    // last row moves up to it.
    void setRows(int count);
    int columnCount() const { return model_.columnCount(); }

    int currentRow() const { return currentRow_; }
    int currentColumn() const { return currentColumn_; }
    // Row and column are kept within the grid.
    void setCurrentCell(int row, int column);
    void setCurrentRow(int row) { setCurrentCell(row, currentColumn_); }
    void setCurrentColumn(int column) { setCurrentCell(currentRow_, column); }

    // Row 0 holds the headers. A password cell's text is the real password, masked or not.
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);

    // Row `row` gives way to the rows below it, which move up by one; the last row is left
    // empty and the row count stays.
    void moveRowsUpOver(int row);

    // The column is `twips` wide, or as wide as its header's text needs at the grid's font
    // if that is more (the twips widths were measured for a smaller font). It stays fitted
    // to its header when the header's text or the font changes. The user may drag its
    // border meanwhile: the width dragged lasts until one of these sets it again.
    void setColumnWidthTwips(int column, int twips);
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const { return model_.alignment(column); }

    // Replaces every record at once and makes the last record's last cell current (row 0's
    // when `records` is 0). `cells` holds `records` rows of columnCount() UTF-8 texts.
    void replaceRecords(int records, records::CellTexts cells);
    void replaceRecords(int records, const std::vector<std::string>& cells);

    // Shows only the records with a field, the password's excepted, that contains `text`,
    // ignoring case and accents; an empty text shows every record. The current record stays
    // current while it is shown; otherwise the last record shown becomes current (row 0 when
    // none is), so that a command never acts on a record out of sight.
    void setFilter(const QString& text);
    bool isFiltered() const { return model_.isFiltered(); }
    QString filter() const { return model_.filter(); }
    // The records the view shows: every record when there is no filter.
    int shownRecordCount() const { return model_.shownCount(); }

    // Keys of menu commands that must reach the menu even while the grid has the focus
    // (Ctrl+C is Change here, not copy).
    void setMenuShortcuts(QList<QKeySequence> shortcuts);

signals:
    // A data cell was clicked and is now current.
    void cellClicked(int row, int column);
    // A double-click anywhere on the grid, the header row included, or Enter: the user asks
    // for the current record.
    void gridDoubleClicked();
    // The records shown have changed: a new filter, or the filter dropped.
    void filterChanged();

protected:
    // A context menu asked for from the keyboard (the Menu key, Shift+F10) opens at the
    // current row, as the mouse's opens at the pointer.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A cell cut short at its column's border shows its whole text as a tooltip.
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool isMenuShortcut(const QKeyEvent* event) const;
    // The text of the cell at `index` when its column is too narrow to show it whole;
    // nothing otherwise, and nothing for a masked password.
    QString cutText(const QModelIndex& index) const;
    // One line of text at the grid's font, the height of every row.
    int lineHeight() const { return fontMetrics().height() + 4; }
    // Sets the column's width from its set width and its header's needs.
    void fitColumn(int column);
    void showCurrentCell();
    // Scrolls the current row into view from its first column; once shown, if hidden now.
    void scrollToCurrentRow();
    // A point of the current row in view, in the viewport's coordinates (the view's top left
    // when no row is current).
    QPoint currentRowPoint();
    // After an edit that may have dropped the filter: shows the current cell again and tells.
    void afterFilterDrop(bool wasFiltered);

    RecordTableModel model_;
    QList<QKeySequence> menuShortcuts_;
    // The width in pixels each column was given, or 0 where none was.
    std::vector<int> setWidths_;
    int currentRow_ = 0;
    int currentColumn_ = 0;
    bool scrollOnShow_ = false;
    std::uint64_t recordsVersion_ = 0;
};

} // namespace tessarind::forms
