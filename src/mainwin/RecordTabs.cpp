#include "mainwin/RecordTabs.h"

#include "forms/AccessibleName.h"
#include "forms/FormPlacement.h"
#include "forms/RecordGrid.h"
#include "forms/SearchBox.h"
#include "forms/StoredText.h"
#include "forms/Twips.h"
#include "records/CategoryRecords.h"
#include "records/CellTexts.h"
#include "records/Session.h"

#include <QMenu>
#include <QTabBar>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace tessarind::mainwin {

namespace {

using records::CategoryDescription;

// The body's measures, in twips.
constexpr int kFrame1Left = 120;
constexpr int kFrame1Top = 60;
constexpr int kFrame1Width = 8160;
constexpr int kFrame1Height = 5430;
constexpr int kTabStripLeft = 120;
constexpr int kTabStripTop = 120;
constexpr int kTabStripWidth = 7920;
constexpr int kTabStripHeight = 5070;
// The category frames share one place over the tab strip's body.
constexpr int kCategoryFrameLeft = 240;
constexpr int kCategoryFrameTop = 600;
constexpr int kCategoryFrameWidth = 7680;
constexpr int kCategoryFrameHeight = 4440;
constexpr int kGridMargin = 60;
// The filter box, at the right end of the tab row.
constexpr int kSearchBoxWidth = 2400;

} // namespace

RecordTabs::RecordTabs(records::Session& session, FillState state,
                       const QList<QKeySequence>& menuKeys, QWidget* parent)
    : QFrame(parent), session_(session), state_(state) {
    setObjectName(QStringLiteral("Frame1"));
    setGeometry(forms::twipsRect(kFrame1Left, kFrame1Top, kFrame1Width, kFrame1Height));

    TabStrip1_ = new QTabBar(this);
    TabStrip1_->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1_->setExpanding(false);
    TabStrip1_->setGeometry(
        forms::twipsRect(kTabStripLeft, kTabStripTop, kTabStripWidth, kTabStripHeight));
    for (const CategoryDescription& category : records::categories())
        TabStrip1_->addTab(forms::fromStored(category.tabCaption));

    // The tab strip's body, drawn under the category frames.
    auto* tabBody = new QFrame(this);
    tabBody->setFrameShape(QFrame::StyledPanel);
    const int tabRowHeight = TabStrip1_->tabRect(0).height();
    tabBody->setGeometry(TabStrip1_->x(), TabStrip1_->y() + tabRowHeight - 1, TabStrip1_->width(),
                         TabStrip1_->height() - tabRowHeight + 1);

    for (const CategoryDescription& category : records::categories()) {
        CategoryView& view = viewOf(category);
        view.frame = new QFrame(this);
        view.frame->setObjectName(forms::fromStored(category.frameName));
        view.frame->setGeometry(forms::twipsRect(kCategoryFrameLeft, kCategoryFrameTop,
                                                 kCategoryFrameWidth, kCategoryFrameHeight));
        view.grid = new RecordGrid(category.columnCount(), view.frame);
        view.grid->setObjectName(forms::fromStored(category.gridName));
        // Named by its tab, which is all that labels it on screen.
        view.grid->setAccessibleName(
            forms::withoutAccelerator(forms::fromStored(category.tabCaption)));
        view.grid->setGeometry(forms::twipsRect(kGridMargin, kGridMargin,
                                                kCategoryFrameWidth - 2 * kGridMargin,
                                                kCategoryFrameHeight - 2 * kGridMargin));
        view.grid->setMenuShortcuts(menuKeys);
        for (int column = 0; column < category.columnCount(); ++column) {
            if (category.fields[static_cast<std::size_t>(column)].isPassword)
                view.grid->table().setPasswordColumn(column);
        }
        // A double-click acts on the grid of the frame it is in, whatever the current code.
        connect(view.grid, &RecordGrid::gridDoubleClicked, this,
                [this, &category] { emit gridDoubleClicked(category); });
        RecordGrid* grid = view.grid;
        connect(grid, &RecordGrid::filterChanged, this, [this, grid] {
            // An add or a delete showed every record again: the box no longer applies.
            if (grid == searched_ && !grid->isFiltered() && !SearchBox_->text().isEmpty())
                endSearch();
            emit recordsShown();
        });
        // The web-site frame is visible when the window opens; the others when chosen.
        view.frame->setVisible(&category == &records::webCategory());
    }

    buildSearch(menuKeys);

    connect(TabStrip1_, &QTabBar::currentChanged, this, &RecordTabs::TabStrip1_Click);
    // A click on the tab that is already selected rebuilds its grid as well.
    connect(TabStrip1_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index == TabStrip1_->currentIndex())
            TabStrip1_Click();
    });
}

void RecordTabs::applyHeights() {
    resize(width(), forms::twipsToPixels(kFrame1Height));
    TabStrip1_->resize(TabStrip1_->width(), forms::twipsToPixels(kTabStripHeight));
}

void RecordTabs::setGridMenu(QMenu* menu) {
    for (CategoryView& view : categoryViews_) {
        RecordGrid* grid = view.grid;
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, menu,
                [menu, grid](const QPoint& position) {
                    // A right-click has made the cell under it current, as a left-click does.
                    menu->popup(grid->viewport()->mapToGlobal(position));
                });
    }
}

void RecordTabs::buildSearch(const QList<QKeySequence>& menuKeys) {
    SearchBox_ = new forms::SearchBox(this);
    SearchBox_->setObjectName(QStringLiteral("SearchBox"));
    SearchBox_->setPlaceholderText(QStringLiteral("Search"));
    SearchBox_->setAccessibleName(QStringLiteral("Search"));
    SearchBox_->setMenuShortcuts(menuKeys);
    const int tabRowHeight = TabStrip1_->tabRect(0).height();
    const int width = forms::twipsToPixels(kSearchBoxWidth);
    SearchBox_->setGeometry(TabStrip1_->x() + TabStrip1_->width() - width, TabStrip1_->y() + 1,
                            width,
                            std::max(tabRowHeight - 3, SearchBox_->minimumSizeHint().height()));
    SearchBox_->hide();

    connect(SearchBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (searched_ != nullptr)
            searched_->setFilter(text);
    });
    connect(SearchBox_, &forms::SearchBox::dismissed, this, [this] {
        RecordGrid* grid = searched_;
        endSearch();
        if (grid != nullptr)
            grid->setFocus();
    });
    connect(SearchBox_, &forms::SearchBox::leftDown, this, [this] {
        if (searched_ != nullptr)
            searched_->setFocus();
    });
}

void RecordTabs::Search_Click() {
    RecordGrid* grid = currentGrid();
    if (grid == nullptr)
        return;
    if (grid != searched_) {
        endSearch();
        searched_ = grid;
    }
    SearchBox_->setFocusProxy(nullptr);
    SearchBox_->show();
    SearchBox_->raise();
    SearchBox_->setFocus(Qt::ShortcutFocusReason);
    SearchBox_->selectAll();
}

void RecordTabs::endSearch() {
    // Emptied while it still names its grid, so that the grid drops its filter.
    SearchBox_->clear();
    SearchBox_->hide();
    // Whoever gives the keyboard back to the box once it is gone (at the end of a dialog
    // whose add showed every record again) gives it to the grid it filtered.
    if (searched_ != nullptr)
        SearchBox_->setFocusProxy(searched_);
    searched_ = nullptr;
}

void RecordTabs::focusCurrentGrid() {
    if (RecordGrid* grid = currentGrid())
        grid->setFocus(Qt::OtherFocusReason);
}

void RecordTabs::TabStrip1_Click() {
    const QString selected = TabStrip1_->tabText(TabStrip1_->currentIndex());
    const CategoryDescription* category = records::categoryByTabCaption(selected.toStdString());
    if (category != nullptr)
        FillCategoryGrid(*category);
}

void RecordTabs::FillCategoryGrid(const CategoryDescription& category) {
    // A filter belongs to the tab it was typed on.
    endSearch();
    for (const CategoryDescription& other : records::categories())
        viewOf(other).frame->setVisible(&other == &category);
    viewOf(category).frame->move(forms::twipsToPixels(kCategoryFrameLeft),
                                 forms::twipsToPixels(kCategoryFrameTop));
    emit fillStarted(category);
    state_.ValforNewDelete = forms::fromStored(category.code);
    if (category.widthsAtEveryFill)
        applyWidths(category);
    writeHeaders(category);
    if (!fillRecords(category))
        emit fillFailed();
}

void RecordTabs::applyWidths(const CategoryDescription& category) {
    RecordGrid& target = grid(category);
    for (int column = 0; column < category.columnCount(); ++column)
        target.setColumnWidthTwips(column,
                                   category.fields[static_cast<std::size_t>(column)].widthTwips);
}

void RecordTabs::writeHeaders(const CategoryDescription& category) {
    RecordGrid& target = grid(category);
    for (int column = 0; column < category.columnCount(); ++column)
        target.setCellText(
            0, column, forms::fromStored(category.fields[static_cast<std::size_t>(column)].header));
}

bool RecordTabs::fillRecords(const CategoryDescription& category) {
    RecordGrid& target = grid(category);
    try {
        if (readRecords(category))
            return true;
    } catch (const std::exception&) {
        // Out of memory, most likely. Reported like a malformed store: the program then ends
        // through Form_Unload, which deletes the working copy instead of leaving it behind.
    }
    // Nothing of a failed fill stays on screen or open to a command.
    target.replaceRecords(0, records::CellTexts{});
    emit recordsShown();
    return false;
}

bool RecordTabs::readRecords(const CategoryDescription& category) {
    RecordGrid& target = grid(category);
    // The fill shows what the session holds: another program's edit of the working copy
    // becomes that, a working copy lost behind the program's back is written again first.
    session_.checkWorkingCopy();
    // Its notice may have waited for the user while a lock struck: there is nothing to show.
    if (session_.isLocked())
        return true;
    state_.txtApplication = forms::fromStored(category.section);
    state_.txtKey2 = forms::fromStored(records::kRecordCountKey);
    std::optional<records::CategoryRecords> records =
        records::readCategory(session_.profile(), category);
    if (!records)
        return false;
    state_.txtValue2 = QString::number(records->count);

    // Every cell of every record is read afresh, so nothing of an earlier fill survives;
    // the model takes them in one go, as read.
    const int columns = category.columnCount();
    for (int column = 0; column < columns; ++column)
        target.setColumnAlignment(column, Qt::AlignLeft | Qt::AlignTop);
    target.replaceRecords(records->count, std::move(records->cells));
    target.setRecordsVersion(session_.recordsVersion());
    if (records->count > 0) {
        // The last read's key and value stay in the read state, as after any read.
        state_.txtKey2 = QString::fromStdString(
            records::recordKey(category.fields.back().prefix, records->count));
        state_.txtValue2 = target.cellText(records->count, columns - 1);
    }
    emit recordsShown();
    return true;
}

void RecordTabs::showPasswords(bool shown) {
    for (CategoryView& view : categoryViews_)
        view.grid->table().setPasswordsShown(shown);
}

void RecordTabs::emptyGrids() {
    // What was typed to filter a grid may be part of a record: it goes from the box and
    // from the box's undo history, which a plain clear() would keep.
    endSearch();
    SearchBox_->setText(QString());
    for (const records::CategoryDescription& category : records::categories())
        grid(category).replaceRecords(0, records::CellTexts{});
    // The read state may hold the last cell read.
    state_.txtValue2 = QStringLiteral("0");
}

RecordTabs::CategoryView& RecordTabs::viewOf(const CategoryDescription& category) {
    return categoryViews_[records::categoryIndex(category)];
}

const RecordTabs::CategoryView& RecordTabs::viewOf(const CategoryDescription& category) const {
    return categoryViews_[records::categoryIndex(category)];
}

RecordGrid& RecordTabs::grid(const CategoryDescription& category) const {
    return *viewOf(category).grid;
}

const CategoryDescription* RecordTabs::currentCategory() const {
    return records::categoryByCode(state_.ValforNewDelete.toStdString());
}

RecordGrid* RecordTabs::currentGrid() const {
    const CategoryDescription* category = currentCategory();
    return category != nullptr ? &grid(*category) : nullptr;
}

} // namespace tessarind::mainwin
