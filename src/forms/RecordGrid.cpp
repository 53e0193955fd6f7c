#include "forms/RecordGrid.h"

#include "forms/Twips.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace tessarind::forms {

namespace {

// The room a cell leaves its text on either side.
constexpr int kTextMargin = 3;

// Paints a cell as a grid does: its text on one line at the cell's alignment, cut off at
// the border, on the highlight colour when it is the current cell. A third of the cost of
// the style's general item painting, which lays every text out twice.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QPalette::ColorGroup group = QPalette::Disabled;
        if (option.state & QStyle::State_Enabled)
            group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        const int flags =
            (alignment.isValid() ? alignment.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter)) |
            Qt::TextSingleLine;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setClipRect(option.rect);
        painter->drawText(option.rect.adjusted(kTextMargin, 1, -kTextMargin, 0), flags,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

RecordGrid::RecordGrid(int columnCount, QWidget* parent)
    : QTableView(parent), model_(columnCount),
      setWidths_(static_cast<std::size_t>(std::max(columnCount, 0)), 0) {
    setModel(&model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The commands act on a record: its whole row shows which, however far the view scrolls.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setItemDelegate(new CellDelegate(this));
    setCornerButtonEnabled(false);
    // Columns wider together than the grid are reached by scrolling sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    verticalHeader()->hide();
    // Every row as high as one line of text, and fixed: 10,000 rows lay out at once.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(lineHeight());

    // The header row is never current: clicking it neither selects nor sorts.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    // A column's border can be dragged to show more of a long text.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &RecordGrid::gridDoubleClicked);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit cellClicked(model_.recordAt(index.row()) + 1, index.column());
    });

    currentColumn_ = std::max(columnCount - 1, 0);
}

void RecordGrid::setRows(int count) {
    count = std::max(count, 1);
    const int row = std::min(currentRow_, count - 1);
    const bool wasFiltered = isFiltered();
    model_.setRecordCount(count - 1);
    setCurrentCell(row, currentColumn_);
    afterFilterDrop(wasFiltered);
}

void RecordGrid::setCurrentCell(int row, int column) {
    currentRow_ = std::clamp(row, 0, rows() - 1);
    currentColumn_ = std::clamp(column, 0, std::max(columnCount() - 1, 0));
    showCurrentCell();
}

void RecordGrid::moveRowsUpOver(int row) {
    if (row < 1)
        return;
    const bool wasFiltered = isFiltered();
    model_.moveRecordsUpOver(row - 1);
    afterFilterDrop(wasFiltered);
}

void RecordGrid::setFilter(const QString& text) {
    if (text == model_.filter())
        return;
    model_.setFilter(text);
    if (model_.rowOf(currentRow_ - 1) >= 0) {
        setCurrentCell(currentRow_, currentColumn_);
    } else {
        const int shown = model_.shownCount();
        setCurrentCell(shown > 0 ? model_.recordAt(shown - 1) + 1 : 0, columnCount() - 1);
    }
    emit filterChanged();
}

void RecordGrid::afterFilterDrop(bool wasFiltered) {
    if (!wasFiltered || isFiltered())
        return;
    showCurrentCell();
    emit filterChanged();
}

QString RecordGrid::cellText(int row, int column) const {
    return row == 0 ? model_.header(column) : model_.text(row - 1, column);
}

void RecordGrid::setCellText(int row, int column, const QString& text) {
    if (row == 0) {
        model_.setHeader(column, text);
        fitColumn(column);
    } else {
        model_.setText(row - 1, column, text);
    }
}

void RecordGrid::setColumnWidthTwips(int column, int twips) {
    if (column < 0 || column >= columnCount())
        return;
    setWidths_[static_cast<std::size_t>(column)] = forms::twipsToPixels(twips);
    fitColumn(column);
}

void RecordGrid::fitColumn(int column) {
    if (column < 0 || column >= columnCount())
        return;
    const int set = setWidths_[static_cast<std::size_t>(column)];
    // A column that was never given a width keeps the view's own.
    if (set <= 0)
        return;
    // The style's measure of the section: the text at the header's font, its margins and
    // whatever else the style draws in a section.
    setColumnWidth(column, std::max(set, horizontalHeader()->sectionSizeHint(column)));
}

void RecordGrid::setColumnAlignment(int column, Qt::Alignment alignment) {
    model_.setAlignment(column, alignment);
}

void RecordGrid::replaceRecords(int records, records::CellTexts cells) {
    records = std::max(records, 0);
    const bool wasFiltered = isFiltered();
    model_.replaceRecords(records, std::move(cells));
    setCurrentCell(records, columnCount() - 1);
    afterFilterDrop(wasFiltered);
}

void RecordGrid::replaceRecords(int records, const std::vector<std::string>& cells) {
    records = std::max(records, 0);
    const bool wasFiltered = isFiltered();
    model_.replaceRecords(records, cells);
    setCurrentCell(records, columnCount() - 1);
    afterFilterDrop(wasFiltered);
}

void RecordGrid::setMenuShortcuts(QList<QKeySequence> shortcuts) {
    menuShortcuts_ = std::move(shortcuts);
}

bool RecordGrid::isMenuShortcut(const QKeyEvent* event) const {
    const QKeySequence pressed(event->keyCombination());
    return std::any_of(menuShortcuts_.cbegin(), menuShortcuts_.cend(),
                       [&pressed](const QKeySequence& shortcut) {
                           return shortcut.matches(pressed) == QKeySequence::ExactMatch;
                       });
}

bool RecordGrid::event(QEvent* event) {
    // Left unaccepted, the key goes to the menu's shortcut instead of to the grid.
    if (event->type() == QEvent::ShortcutOverride &&
        isMenuShortcut(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    // The desktop places a keyboard's context menu at the current cell's centre, which may lie
    // beyond the view's right edge; the mouse's reaches the viewport and is left alone.
    if (event->type() == QEvent::ContextMenu && contextMenuPolicy() == Qt::CustomContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        emit customContextMenuRequested(currentRowPoint());
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void RecordGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (scrollOnShow_)
        scrollToCurrentRow();
}

void RecordGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The header has its new font by now: the children get it before their parent hears.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        verticalHeader()->setDefaultSectionSize(lineHeight());
        for (int column = 0; column < columnCount(); ++column)
            fitColumn(column);
    }
}

void RecordGrid::keyPressEvent(QKeyEvent* event) {
    // A menu key whose item is disabled lands here: it does nothing. The grid never copies
    // to the clipboard either (Ctrl+Insert), so a shown password never leaves the window.
    if (isMenuShortcut(event) || event->matches(QKeySequence::Copy)) {
        event->ignore();
        return;
    }
    // The other context-menu key, which the desktop passes on as a plain key.
    if (event->keyCombination() == QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        QCoreApplication::sendEvent(this, &menu);
        event->accept();
        return;
    }
    // Enter asks for the current record as a double-click does; on a grid without records
    // the header row is current, and the change opens nothing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        emit gridDoubleClicked();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool RecordGrid::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? cutText(index) : QString();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
    event->accept();
    return true;
}

QString RecordGrid::cutText(const QModelIndex& index) const {
    // A masked password's whole text would be the password itself.
    if (index.column() == model_.passwordColumn() && !model_.passwordsShown())
        return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    const int room = visualRect(index).width() - 2 * kTextMargin;
    if (text.isEmpty() || fontMetrics().horizontalAdvance(text) <= room)
        return {};
    return text;
}

void RecordGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press before it has moved the current cell; the double-click acts on that,
    // wherever it lands.
    QTableView::mouseDoubleClickEvent(event);
    emit gridDoubleClicked();
}

void RecordGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid()) {
        currentRow_ = model_.recordAt(current.row()) + 1;
        currentColumn_ = current.column();
    }
}

void RecordGrid::showCurrentCell() {
    QItemSelectionModel* selection = selectionModel();
    // The current record may be filtered out (a command wrote it): nothing is highlighted.
    const int shownRow = model_.rowOf(currentRow_ - 1);
    if (shownRow < 0) {
        selection->clear();
        return;
    }
    const QModelIndex cell = model_.index(shownRow, currentColumn_);
    const QItemSelectionModel::SelectionFlags row =
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    // The view would scroll to the cell itself, the last column's after a fill, and so hide
    // the names; scrollToCurrentRow() shows the row from its start instead.
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    if (selection->currentIndex() != cell)
        selection->setCurrentIndex(cell, row);
    else if (!selection->isRowSelected(shownRow))
        selection->select(cell, row);
    setAutoScroll(autoScrolls);
    scrollToCurrentRow();
}

void RecordGrid::scrollToCurrentRow() {
    // A hidden view has no size to scroll in yet.
    scrollOnShow_ = !isVisible();
    if (scrollOnShow_)
        return;
    // A fill or a new filter leaves the rows' layout for later, and the scroll range with it.
    executeDelayedItemsLayout();
    const int shownRow = model_.rowOf(currentRow_ - 1);
    if (shownRow >= 0)
        scrollTo(model_.index(shownRow, 0));
    else
        horizontalScrollBar()->setValue(0);
}

QPoint RecordGrid::currentRowPoint() {
    const QRect area = viewport()->rect();
    const int shownRow = model_.rowOf(currentRow_ - 1);
    if (shownRow < 0)
        return area.topLeft();
    const QModelIndex cell = model_.index(shownRow, currentColumn_);
    if (!visualRect(cell).intersects(area))
        scrollTo(cell);
    const QPoint centre = visualRect(cell).center();
    return {std::clamp(centre.x(), area.left(), area.right()),
            std::clamp(centre.y(), area.top(), area.bottom())};
}

} // namespace tessarind::forms
