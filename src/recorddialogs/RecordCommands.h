#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QWidget;

namespace tessarind::forms {
class MessageService;
class RecordGrid;
} // namespace tessarind::forms

namespace tessarind::records {
struct CategoryDescription;
class Session;
} // namespace tessarind::records

namespace tessarind::recorddialogs {

// The record commands of the main window: each opens the add, change or delete dialog of a
// category and hands it the number it works on. While a dialog is open the main window is
// disabled; it is enabled again when the dialog closes, whichever way. There is one dialog
// at a time, so one instance of each.
class RecordCommands : public QObject {
    Q_OBJECT
public:
    using GridOf = std::function<forms::RecordGrid&(const records::CategoryDescription&)>;

    RecordCommands(records::Session& session, forms::MessageService& messages, QWidget& mainWindow,
                   GridOf gridOf);

    // New: the add dialog gets the category's stored record count.
    void newEntry(const records::CategoryDescription& category);
    // Change: the change dialog gets the grid's current row, when that row holds a record.
    void changeEntry(const records::CategoryDescription& category);
    // Delete: the delete dialog gets the grid's current row.
    void deleteEntry(const records::CategoryDescription& category);
    // A double-click on the category's grid: the change dialog, when there is a record row.
    void gridDoubleClicked(const records::CategoryDescription& category);

    // The dialog that is open, or null.
    QDialog* openDialog() const { return open_.data(); }

signals:
    // An add of the category reached the store: the main window enables the category's
    // add menu items.
    void recordAdded(const records::CategoryDescription& category);
    // The record count in the working copy is not a count: the main window reports a
    // malformed store.
    void malformedStore();
    // Another program changed the category's records since its grid was filled: the main
    // window fills the grid again.
    void recordsChangedElsewhere(const records::CategoryDescription& category);

private:
    // Opens the dialog that `create` makes over the disabled main window.
    void show(const records::CategoryDescription& category,
              const std::function<QDialog*(QWidget* parent)>& create);
    // Whether the category's grid still shows the session's records; otherwise the user is
    // told and recordsChangedElsewhere() is emitted.
    bool gridAsShown(const records::CategoryDescription& category);

    records::Session& session_;
    forms::MessageService& messages_;
    QWidget& mainWindow_;
    GridOf gridOf_;
    QPointer<QDialog> open_;
};

} // namespace tessarind::recorddialogs
