#include "recorddialogs/ConfirmDelete.h"

#include "forms/FormPlacement.h"
#include "forms/MessageService.h"
#include "forms/RecordGrid.h"
#include "forms/StoredText.h"
#include "recorddialogs/GridCells.h"
#include "recorddialogs/RecordsAsShown.h"
#include "records/Categories.h"
#include "records/RecordEdits.h"
#include "records/Session.h"

#include <QPushButton>

namespace tessarind::recorddialogs {

ConfirmDelete::ConfirmDelete(const records::CategoryDescription& category,
                             records::Session& session, forms::MessageService& messages,
                             forms::RecordGrid& grid, QWidget* parent)
    : forms::FixedDialog(parent), category_(category), session_(session), messages_(messages),
      grid_(grid) {
    setObjectName(forms::fromStored(category.dialogs.confirm));
    setWindowTitle(QStringLiteral("Confirm delete"));
    setFixedSize(forms::twipsSize(4200, 1320));

    // Created in tab order: Yes first.
    cmdYes_ = forms::placedButton(this, "cmdYes", QStringLiteral("&Yes"),
                                  forms::twipsRect(1080, 720, 975, 375));
    CmdNo_ = forms::placedButton(this, "CmdNo", QStringLiteral("&No"),
                                 forms::twipsRect(2160, 720, 975, 375));
    QLabel* question = forms::placedLabel(
        this, "Label1", QStringLiteral("Are you sure you want to delete this record?"),
        forms::twipsRect(120, 180, 3960, 375));
    question->setAlignment(Qt::AlignCenter);
    cmdYes_->setDefault(true);
    CmdNo_->setAutoDefault(true);
    cmdYes_->setFocus();

    connect(cmdYes_, &QPushButton::clicked, this, &ConfirmDelete::cmdYes_Click);
    connect(CmdNo_, &QPushButton::clicked, this, &ConfirmDelete::CmdNo_Click);
}

void ConfirmDelete::cmdYes_Click() {
    const int record = ValofN.toInt();
    // The records that move down are read from the working copy: it must be the session's,
    // and the record the one the user chose.
    if (!recordsAsShown(session_, grid_)) {
        messages_.tell(this, forms::recordsChangedElsewhere());
        done(Rejected);
        return;
    }
    const std::optional<int> count = session_.recordCount(category_);
    if (!count || record < 1 || !session_.save(records::deleteRecord(category_, record, *count))) {
        messages_.tell(this, forms::saveFailure());
        return;
    }
    updateGrid(record, *count);
    done(Accepted);
}

void ConfirmDelete::updateGrid(int record, int count) {
    // The records shown under a filter are no longer the ones that matched: all are shown.
    grid_.setFilter(QString());
    const int lastColumn = category_.columnCount() - 1;
    if (record <= count) {
        // Rows `record` to count-1 show the records that moved down; row `count` is empty.
        grid_.moveRowsUpOver(record);
        grid_.setCurrentCell(record, lastColumn);
        return;
    }
    for (int column = 0; column <= lastColumn; ++column)
        writeCell(grid_, record, column, QString());
}

void ConfirmDelete::CmdNo_Click() {
    done(Rejected);
}

} // namespace tessarind::recorddialogs
