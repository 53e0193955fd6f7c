#pragma once

#include "forms/FixedDialog.h"

#include <QString>

class QPushButton;

namespace tessarind::forms {
class MessageService;
class RecordGrid;
} // namespace tessarind::forms

namespace tessarind::records {
struct CategoryDescription;
class Session;
} // namespace tessarind::records

namespace tessarind::recorddialogs {

// Asks before a record is deleted. Yes deletes it for good: the records after it move down
// by one, in the store and in the grid, and the dialog ends with Accepted once the store
// holds the change. No ends it with Rejected. A delete that did not reach the store changes
// nothing on screen and keeps the dialog open.
class ConfirmDelete : public forms::FixedDialog {
    Q_OBJECT
public:
    ConfirmDelete(const records::CategoryDescription& category, records::Session& session,
                  forms::MessageService& messages, forms::RecordGrid& grid,
                  QWidget* parent = nullptr);

    const records::CategoryDescription& category() const { return category_; }

    // Handed over by the main window: the number of the record to delete.
    QString ValofN;

private:
    void cmdYes_Click();
    void CmdNo_Click();
    void updateGrid(int record, int count);

    const records::CategoryDescription& category_;
    records::Session& session_;
    forms::MessageService& messages_;
    forms::RecordGrid& grid_;
    QPushButton* cmdYes_ = nullptr;
    QPushButton* CmdNo_ = nullptr;
};

} // namespace tessarind::recorddialogs
