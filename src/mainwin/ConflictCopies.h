#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

class QWidget;

namespace tessarind::forms {
class MessageService;
}

namespace tessarind::records {
class Session;
}

namespace tessarind::mainwin {

// The copies of the store that a sync tool leaves in the program folder when the store changed
// on two machines at once. Each is offered for merging after the login, and one that appears
// while the program runs as soon as no dialog is open: Yes merges its records in and removes
// it, No leaves it until the next start. A copy that is not a store is named once and left
// alone.
class ConflictCopies : public QObject {
    Q_OBJECT
public:
    // `mayAsk` says whether a question may come now (no dialog open, not locked);
    // `recordsChanged` shows the session's records afresh after a merge.
    ConflictCopies(records::Session& session, forms::MessageService& messages, QWidget& window,
                   std::function<bool()> mayAsk, std::function<void()> recordsChanged);

    // Offers every copy in the folder that this run has not offered yet, and from now on
    // watches the folder for new ones. First called at the login.
    void offer();

private:
    void offerNow();
    void offerCopy(const std::filesystem::path& copy);

    records::Session& session_;
    forms::MessageService& messages_;
    QWidget& window_;
    std::function<bool()> mayAsk_;
    std::function<void()> recordsChanged_;
    QFileSystemWatcher watcher_;
    // A change in the folder is looked at once the sync tool is done with it; a copy that
    // must wait for a dialog is looked at again a moment later.
    QTimer settle_;
    // The copies answered in this run (No, or not a store), by name.
    std::set<std::string> answered_;
    bool offering_ = false;
    // The user's name at the login: a copy made before a rename here still holds it.
    std::string loginName_;
    bool offeredOnce_ = false;
};

} // namespace tessarind::mainwin
