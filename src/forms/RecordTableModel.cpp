#include "forms/RecordTableModel.h"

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
    return parent.isValid() ? 0 : recordCount_;
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !contains(index.row(), index.column()))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::string_view stored = cells_[cellIndex(index.row(), index.column())];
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
    if (count > recordCount_) {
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
    cells.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(columnCount_));
    beginResetModel();
    cells_ = std::move(cells);
    recordCount_ = count;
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
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void RecordTableModel::moveRecordsUpOver(int row) {
    if (row < 0 || row >= recordCount_)
        return;
    const auto columns = static_cast<std::size_t>(columnCount_);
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
    if (recordCount_ > 0)
        emit dataChanged(index(0, column), index(recordCount_ - 1, column),
                         {Qt::TextAlignmentRole});
}

Qt::Alignment RecordTableModel::alignment(int column) const {
    return column >= 0 && column < columnCount_ ? alignments_[column] : Qt::Alignment();
}

void RecordTableModel::setPasswordColumn(int column) {
    passwordColumn_ = column >= 0 && column < columnCount_ ? column : -1;
    if (recordCount_ > 0)
        emit dataChanged(index(0, 0), index(recordCount_ - 1, columnCount_ - 1), {Qt::DisplayRole});
}

void RecordTableModel::setPasswordsShown(bool shown) {
    if (passwordsShown_ == shown)
        return;
    passwordsShown_ = shown;
    if (passwordColumn_ >= 0 && recordCount_ > 0)
        emit dataChanged(index(0, passwordColumn_), index(recordCount_ - 1, passwordColumn_),
                         {Qt::DisplayRole});
}

bool RecordTableModel::contains(int row, int column) const {
    return row >= 0 && row < recordCount_ && column >= 0 && column < columnCount_;
}

std::size_t RecordTableModel::cellIndex(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount_) +
           static_cast<std::size_t>(column);
}

} // namespace tessarind::forms
