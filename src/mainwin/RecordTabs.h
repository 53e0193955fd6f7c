#pragma once

#include "records/Categories.h"

#include <QFrame>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <array>

class QMenu;
class QTabBar;

namespace tessarind::records {
class Session;
}

namespace tessarind::forms {
class RecordGrid;
class SearchBox;
} // namespace tessarind::forms

namespace tessarind::mainwin {

using forms::RecordGrid;

// The main window's named state that a fill writes: the code of the category shown and what
// the last read read.
struct FillState {
    QString& ValforNewDelete;
    QString& txtApplication;
    QString& txtKey2;
    QString& txtValue2;
};

// The body of the main window (its frame `Frame1`): the tab strip, one frame and grid per
// category over it, and the filter box. It fills a grid from the session's working copy
// when its tab is chosen, and shows or masks the passwords of every grid.
class RecordTabs : public QFrame {
    Q_OBJECT
public:
    // `menuKeys` are the main window's shortcuts: the grids and the filter box leave them
    // to the menus.
    RecordTabs(records::Session& session, FillState state, const QList<QKeySequence>& menuKeys,
               QWidget* parent);

    // Finds the category of the selected tab and fills its grid.
    void TabStrip1_Click();
    // Shows the category's frame, makes it current and rebuilds its grid from the working
    // copy. A malformed record count is a failure: fillFailed() is emitted.
    void FillCategoryGrid(const records::CategoryDescription& category);
    // Steps of the fill: the set column widths, the header row, and the records from the
    // record count on; false for a malformed count or a read that failed, after which the
    // grid shows no records.
    void applyWidths(const records::CategoryDescription& category);
    void writeHeaders(const records::CategoryDescription& category);
    bool fillRecords(const records::CategoryDescription& category);
    // The heights of the frame and the tab strip as the window opens.
    void applyHeights();

    RecordGrid& grid(const records::CategoryDescription& category) const;
    // The category that ValforNewDelete names, and its grid; null for none.
    const records::CategoryDescription* currentCategory() const;
    RecordGrid* currentGrid() const;

    // Shows the filter box over the current category's grid and gives it the keyboard; each
    // key in it filters the grid.
    void Search_Click();
    // Empties and hides the filter box; the grid it filtered shows every record again.
    void endSearch();
    // Gives the keyboard to the current category's grid, on its current record.
    void focusCurrentGrid();
    void showPasswords(bool shown);
    // Empties every grid and the filter box with its undo history, and the read state.
    void emptyGrids();
    // The context menu of every grid.
    void setGridMenu(QMenu* menu);

signals:
    // A double-click on the category's grid (whatever the current code).
    void gridDoubleClicked(const records::CategoryDescription& category);
    // A fill of the category starts: the commands that do not apply to it go.
    void fillStarted(const records::CategoryDescription& category);
    // The records the current grid shows changed: a fill, or a filter typed or dropped.
    void recordsShown();
    // A fill found a malformed store.
    void fillFailed();

private:
    struct CategoryView {
        QFrame* frame = nullptr;
        RecordGrid* grid = nullptr;
    };

    bool readRecords(const records::CategoryDescription& category);
    void buildSearch(const QList<QKeySequence>& menuKeys);
    CategoryView& viewOf(const records::CategoryDescription& category);
    const CategoryView& viewOf(const records::CategoryDescription& category) const;

    records::Session& session_;
    FillState state_;
    QTabBar* TabStrip1_ = nullptr;
    std::array<CategoryView, records::kCategoryCount> categoryViews_{};
    forms::SearchBox* SearchBox_ = nullptr;
    // The grid the filter box filters while it is shown.
    RecordGrid* searched_ = nullptr;
};

} // namespace tessarind::mainwin
