#include "recorddialogs/RecordCommands.h"

#include "forms/MessageService.h"
#include "forms/RecordGrid.h"
#include "forms/WindowChain.h"
#include "recorddialogs/ConfirmDelete.h"
#include "recorddialogs/RecordDialog.h"
#include "recorddialogs/RecordsAsShown.h"
#include "records/Categories.h"
#include "records/RecordCount.h"
#include "records/Session.h"

#include <utility>

namespace tessarind::recorddialogs {

RecordCommands::RecordCommands(records::Session& session, forms::MessageService& messages,
                               QWidget& mainWindow, GridOf gridOf)
    : QObject(&mainWindow), session_(session), messages_(messages), mainWindow_(mainWindow),
      gridOf_(std::move(gridOf)) {}

void RecordCommands::newEntry(const records::CategoryDescription& category) {
    if (open_)
        return;
    // The count as the session holds it: a working copy removed or changed behind the
    // program's back is written again from the session's copy first, or a count read from it
    // could make the add write over a record.
    const bool moved = !recordsAsShown(session_, gridOf_(category));
    const std::optional<int> count = session_.recordCount(category);
    if (!count) {
        emit malformedStore();
        return;
    }
    // Another program's edit moves nothing an add writes: the grid shows the records as they
    // are now, and the new one goes after them.
    if (moved)
        emit recordsChangedElsewhere(category);
    // One more record would make a count that no start reads: the store would be refused.
    if (*count >= records::kMaxRecordCount) {
        messages_.tell(&mainWindow_, forms::categoryFull());
        return;
    }
    show(category, [this, &category, count = *count](QWidget* parent) {
        auto* dialog = new RecordDialog(category, RecordDialog::Purpose::Add, session_, messages_,
                                        gridOf_(category), parent);
        dialog->ValofN = QString::number(count);
        connect(dialog, &RecordDialog::recordAdded, this,
                [this, &category] { emit recordAdded(category); });
        return dialog;
    });
}

void RecordCommands::changeEntry(const records::CategoryDescription& category) {
    if (open_)
        return;
    forms::RecordGrid& grid = gridOf_(category);
    // A row that a delete left empty holds no record: a change saved there would be written
    // above the count and be gone at the next fill, although the user was told it was saved.
    if (!gridAsShown(category))
        return;
    const std::optional<int> count = session_.recordCount(category);
    if (!count || grid.currentRow() < 1 || grid.currentRow() > *count)
        return;
    show(category, [this, &category, &grid](QWidget* parent) {
        // The dialog loads the record of the grid's current row as it is created.
        auto* dialog = new RecordDialog(category, RecordDialog::Purpose::Change, session_,
                                        messages_, grid, parent);
        dialog->ValofN = QString::number(grid.currentRow());
        return dialog;
    });
}

void RecordCommands::deleteEntry(const records::CategoryDescription& category) {
    if (open_)
        return;
    forms::RecordGrid& grid = gridOf_(category);
    if (!gridAsShown(category))
        return;
    show(category, [this, &category, &grid](QWidget* parent) {
        auto* dialog = new ConfirmDelete(category, session_, messages_, grid, parent);
        dialog->ValofN = QString::number(grid.currentRow());
        return dialog;
    });
}

bool RecordCommands::gridAsShown(const records::CategoryDescription& category) {
    if (recordsAsShown(session_, gridOf_(category)))
        return true;
    messages_.tell(&mainWindow_, forms::recordsChangedElsewhere());
    emit recordsChangedElsewhere(category);
    return false;
}

void RecordCommands::gridDoubleClicked(const records::CategoryDescription& category) {
    // A grid without records has only its header row current: changeEntry opens nothing.
    changeEntry(category);
}

void RecordCommands::show(const records::CategoryDescription& category,
                          const std::function<QDialog*(QWidget* parent)>& create) {
    QDialog* dialog = forms::showOver(mainWindow_, create, {.openForm = &open_});
    connect(dialog, &QDialog::finished, this, [this, &category] {
        // A dialog that found the records moved by another program has said so.
        if (gridOf_(category).recordsVersion() != session_.recordsVersion())
            emit recordsChangedElsewhere(category);
    });
}

} // namespace tessarind::recorddialogs
