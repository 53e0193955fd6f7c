/*
 * Serves a table of text cells to Qt views, with an optional filter between model rows and
 * records. The cells lie in one flat sequence, row by row. Views ask by model row, which
 * recordAt() turns into a record; edits name a record, which rowOf() turns back into a row for the
 * change signal. Changing cells also discards index_, the search index that setFilter() builds
 * again when it next needs one. Calls that change the number of records or shift them lift the
 * filter too, since shown_ holds record numbers.
 */
#include "forms/RecordTableModel.h"

#include "records/SearchFold.h"

#include <algorithm>
#include <utility>

namespace tessarind::forms {

RecordTableModel::RecordTableModel(int columnCount, QObject* parent)
    : QAbstractTableModel(parent), columnCount_(columnCount), headers_(columnCount),
      alignments_(columnCount, Qt::AlignLeft | Qt::AlignVCenter) {}

QString RecordTableModel::passwordMask() {
    return QString(8, QChar(0x2022)); // eight bullets
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a cell has no rows beneath it, and Qt asks for those by passing a valid
    // parent.
    if (parent.isValid())
        return 0;
    return filtered_ ? static_cast<int>(shown_.size()) : recordCount_;
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // A row past the end gives -1 here, which contains() then turns down.
    const int record = recordAt(index.row());
    if (!contains(record, index.column()))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::string_view stored = cells_[cellIndex(record, index.column())];
        // Masking happens only on the way to the view, and an empty password stays blank, so the
        // user can tell that none is stored.
        if (index.column() == passwordColumn_ && !passwordsShown_ && !stored.empty())
            return passwordMask();
        return QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
    }
    case Qt::TextAlignmentRole:
        return static_cast<int>(alignments_[index.column()]);
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount_)
        return {};
    if (role == Qt::DisplayRole)
        return headers_[section];
    // Headers stay left-aligned whatever setAlignment() gave the column's cells.
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void RecordTableModel::setRecordCount(int count) {
    count = std::max(count, 0);
    if (count == recordCount_)
        return;
    // Has to come before the row signals below: they give record numbers as model rows, and the
    // two agree only while nothing is filtered.
    dropFilter();
    index_.reset();
    if (count > recordCount_) {
        // Both ends are inclusive: growing from 3 to 5 records announces rows 3 to 4. The cells
        // and the count change between the begin and end calls, as Qt requires.
        beginInsertRows(QModelIndex(), recordCount_, count - 1);
        cells_.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(columnCount_));
        recordCount_ = count;
        endInsertRows();
    } else if (count < recordCount_) {
        beginRemoveRows(QModelIndex(), count, recordCount_ - 1);
        cells_.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(columnCount_));
        recordCount_ = count;
        endRemoveRows();
    }
}

void RecordTableModel::replaceRecords(int count, const std::vector<std::string>& cells) {
    records::CellTexts packed;
    for (const std::string& cell : cells)
        packed.push_back(cell);
    replaceRecords(count, std::move(packed));
}

void RecordTableModel::replaceRecords(int count, records::CellTexts cells) {
    count = std::max(count, 0);
    // Pads or cuts the cells to exactly count rows, so that cellIndex() stays within them for any
    // record that contains() accepts.
    cells.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(columnCount_));
    beginResetModel();
    cells_ = std::move(cells);
    recordCount_ = count;
    filtered_ = false;
    filter_.clear();
    shown_.clear();
    index_.reset();
    endResetModel();
}

QString RecordTableModel::text(int row, int column) const {
    if (!contains(row, column))
        return {};
    const std::string_view stored = cells_[cellIndex(row, column)];
    return QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
}

void RecordTableModel::setText(int row, int column, const QString& text) {
    if (!contains(row, column))
        return;
    cells_.assign(cellIndex(row, column), text.toStdString());
    // The index was built from the old text. Without it the next new filter text searches the
    // whole table, so a record that matches only since this edit can appear.
    index_.reset();
    // A record filtered out has nothing on screen; it is searched anew at the next key.
    const int shownRow = rowOf(row);
    if (shownRow < 0)
        return;
    const QModelIndex changed = index(shownRow, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void RecordTableModel::moveRecordsUpOver(int row) {
    if (row < 0 || row >= recordCount_)
        return;
    // Lifting the filter first makes `row` a model row as well, as the signal at the end needs.
    dropFilter();
    index_.reset();
    const auto columns = static_cast<std::size_t>(columnCount_);
    // Removing one row's cells from the flat sequence shifts the later records up by itself. With
    // 3 records of 2 columns and row 1, cells 2 and 3 go, 4 remain, and the resize brings back 6,
    // the last two empty.
    cells_.erase(cellIndex(row, 0), columns);
    cells_.resize(cells_.size() + columns);
    emit dataChanged(index(row, 0), index(recordCount_ - 1, columnCount_ - 1), {Qt::DisplayRole});
}

QString RecordTableModel::header(int column) const {
    return column >= 0 && column < columnCount_ ? headers_[column] : QString();
}

void RecordTableModel::setHeader(int column, const QString& text) {
    if (column < 0 || column >= columnCount_ || headers_[column] == text)
        return;
    headers_[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void RecordTableModel::setAlignment(int column, Qt::Alignment alignment) {
    if (column < 0 || column >= columnCount_ || alignments_[column] == alignment)
        return;
    alignments_[column] = alignment;
    shownCellsChanged(column, column, {Qt::TextAlignmentRole});
}

Qt::Alignment RecordTableModel::alignment(int column) const {
    return column >= 0 && column < columnCount_ ? alignments_[column] : Qt::Alignment();
}

void RecordTableModel::setPasswordColumn(int column) {
    // Anything out of range is stored as -1, so passwordColumn_ is either a real column or none.
    passwordColumn_ = column >= 0 && column < columnCount_ ? column : -1;
    // The index is built for a given password column, so it cannot outlive a change of it. The
    // records shown stay as they are until the filter text changes.
    index_.reset();
    shownCellsChanged(0, columnCount_ - 1, {Qt::DisplayRole});
}

void RecordTableModel::setPasswordsShown(bool shown) {
    if (passwordsShown_ == shown)
        return;
    passwordsShown_ = shown;
    if (passwordColumn_ >= 0)
        shownCellsChanged(passwordColumn_, passwordColumn_, {Qt::DisplayRole});
}

int RecordTableModel::recordAt(int row) const {
    if (row < 0 || row >= rowCount())
        return -1;
    return filtered_ ? shown_[static_cast<std::size_t>(row)] : row;
}

int RecordTableModel::rowOf(int record) const {
    if (record < 0 || record >= recordCount_)
        return -1;
    if (!filtered_)
        return record;
    // The binary search relies on shown_ being ascending. With shown_ holding 2, 5 and 9, record 5
    // gives row 1, while record 6 lands on 9 and gives -1.
    const auto found = std::lower_bound(shown_.begin(), shown_.end(), record);
    return found != shown_.end() && *found == record ? static_cast<int>(found - shown_.begin())
                                                     : -1;
}

void RecordTableModel::setFilter(const QString& text) {
    if (text.isEmpty()) {
        dropFilter();
        return;
    }
    if (filtered_ && text == filter_)
        return;
    std::string folded = records::foldForSearch(text.toStdString());
    // A text that holds the last one can only match fewer of the records shown, unless a
    // record has changed since (the index is then built again).
    const bool narrows = index_ && filtered_ && folded.find(foldedFilter_) != std::string::npos;
    // Has to follow the test above: a fresh index must search the whole table, not the records
    // left over from before the change.
    if (!index_)
        index_ = std::make_unique<records::RecordSearchIndex>(cells_, recordCount_, columnCount_,
                                                              passwordColumn_);
    // Going from "an" to "ann" searches just the records already shown; going from "ann" back to
    // "an" searches them all.
    std::vector<int> shown = narrows ? index_->matching(folded, shown_) : index_->matching(folded);
    filter_ = text;
    foldedFilter_ = std::move(folded);
    // The same records are still shown, so the reset, which would cost the views their selection,
    // is left out. The new filter text is already stored by then.
    if (filtered_ && shown == shown_)
        return;
    beginResetModel();
    shown_ = std::move(shown);
    filtered_ = true;
    endResetModel();
}

void RecordTableModel::dropFilter() {
    filter_.clear();
    foldedFilter_.clear();
    // The texts are cleared in any case, but the views are reset only if a filter was on.
    if (!filtered_)
        return;
    beginResetModel();
    filtered_ = false;
    shown_.clear();
    endResetModel();
}

void RecordTableModel::shownCellsChanged(int firstColumn, int lastColumn, const QList<int>& roles) {
    // With no rows or columns there is no valid index to name in the signal.
    if (rowCount() > 0 && columnCount_ > 0)
        emit dataChanged(index(0, firstColumn), index(rowCount() - 1, lastColumn), roles);
}

bool RecordTableModel::contains(int row, int column) const {
    return row >= 0 && row < recordCount_ && column >= 0 && column < columnCount_;
}

std::size_t RecordTableModel::cellIndex(int row, int column) const {
    // With 4 columns, row 2 and column 1 give 2 * 4 + 1 = 9. The casts come before the product, so
    // that it is not computed in int.
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount_) +
           static_cast<std::size_t>(column);
}

} // namespace tessarind::forms
