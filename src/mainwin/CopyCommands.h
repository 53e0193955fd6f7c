#pragma once

#include "mainwin/RecordCopy.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QMainWindow;

namespace tessarind::records {
struct CategoryDescription;
class Session;
} // namespace tessarind::records

namespace tessarind::clipboard {
class SecretClipboard;
}

namespace tessarind::mainwin {

class ClipboardNotice;

// Copy user name, Copy password, Copy address and Copy field: the field of the record that the
// current category's grid names (its current row) goes to the clipboard, which clears it after
// the set time. An empty field copies nothing, takes our last copy off the clipboard and says
// so in the notice at the menu bar's right end, which also counts down the seconds left.
class CopyCommands : public QObject {
    Q_OBJECT
public:
    // The record a copy takes its field from: the current category and its grid's current row.
    struct ChosenRecord {
        const records::CategoryDescription* category;
        int record;
    };
    // The record chosen now, once the grid is known to show the session's records; nothing
    // when no category is current or the records moved (the user has then been told).
    using RecordChooser = std::function<std::optional<ChosenRecord>()>;

    CopyCommands(records::Session& session, clipboard::SecretClipboard& clipboard,
                 RecordChooser chosen, QMainWindow& window);

    void copyField(CopiedField field);
    // Copy field: the same for the field in `column` of the current category's records.
    void copyColumn(int column);

    // Copy address: only in the grids' context menu, so it has no key of its own.
    QAction* copyAddress() const { return copyAddress_; }

private:
    void copyValue(const std::optional<std::string>& value);

    records::Session& session_;
    clipboard::SecretClipboard& clipboard_;
    RecordChooser chosen_;
    QAction* copyAddress_;
    ClipboardNotice* notice_;
};

} // namespace tessarind::mainwin
