#pragma once

#include "records/CellTexts.h"
#include "records/RecordSearchIndex.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace tessarind::forms {

// The cells of one category grid: one model row per record, one column per field, and the
// column headers. Read-only for views; the main window and the record dialogs change it.
//
// A password column shows a fixed mask instead of its text until passwords are shown; the
// text itself stays in the model (text() returns it), so the record dialogs load it as
// before.
//
// Cells are kept as the working copy's UTF-8 text and turned into QStrings only when shown
// or asked for: a fill of 10,000 records then costs no conversion at all.
//
// A filter shows only the records that match it, in record order: model row r is then the
// r-th record shown (recordAt()). Everything else here (text(), setText(), the record count)
// counts records, shown or not. A change of the record count or of every record drops the
// filter, as the records shown would no longer be the ones that matched.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordTableModel(int columnCount, QObject* parent = nullptr);

    // What a non-empty password looks like while passwords are hidden: the same for every
    // password, so it tells nothing about its length.
    static QString passwordMask();

    // The records shown (shownCount()): the view's rows, not the grid's (RecordGrid::rows()).
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int recordCount() const { return recordCount_; }
    // The records shown: all of them, or those that match the filter.
    int shownCount() const { return rowCount(); }
    // The record (from 0) that model row `row` shows, or -1; the model row that shows
    // `record`, or -1 when it is filtered out.
    int recordAt(int row) const;
    int rowOf(int record) const;

    // Shows only the records with a field, the password's excepted, that contains `text`,
    // whatever the case and the accents; an empty text shows every record again.
    void setFilter(const QString& text);
    bool isFiltered() const { return filtered_; }
    QString filter() const { return filter_; }

    // Grows or shrinks the table to `count` records; new records are empty.
    void setRecordCount(int count);
    // Replaces every record at once: `cells` holds `count` rows of columnCount() UTF-8 texts.
    void replaceRecords(int count, records::CellTexts cells);
    void replaceRecords(int count, const std::vector<std::string>& cells);

    // The stored text of a cell (never masked); empty outside the table.
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    // Moves the records below `row` up by one over it and empties the last record; the
    // record count stays. One change for the views, however many records move.
    void moveRecordsUpOver(int row);

    QString header(int column) const;
    void setHeader(int column, const QString& text);

    void setAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment alignment(int column) const;

    // -1 for none.
    void setPasswordColumn(int column);
    int passwordColumn() const { return passwordColumn_; }
    void setPasswordsShown(bool shown);
    bool passwordsShown() const { return passwordsShown_; }

private:
    bool contains(int row, int column) const;
    void dropFilter();
    // The shown rows' cells of `columns` (all when empty) have new texts for the views.
    void shownCellsChanged(int firstColumn, int lastColumn, const QList<int>& roles);
    std::size_t cellIndex(int row, int column) const;

    int columnCount_;
    int recordCount_ = 0;
    records::CellTexts cells_; // UTF-8, row by row
    QList<QString> headers_;
    QList<Qt::Alignment> alignments_;
    int passwordColumn_ = -1;
    bool passwordsShown_ = false;

    bool filtered_ = false;
    QString filter_;
    std::string foldedFilter_;
    std::vector<int> shown_;                            // ascending, while filtered_
    std::unique_ptr<records::RecordSearchIndex> index_; // built at the first key after a change
};

} // namespace tessarind::forms
