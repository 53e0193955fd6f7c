#pragma once

#include "records/MergeReport.h"

#include <QObject>
#include <QStringList>

#include <filesystem>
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

class StoreWatch;

// The copies of the store that a sync tool leaves in the program folder when the store changed
// on two machines at once. Each is offered for merging after the login, and one that appears
// while the program runs as soon as no dialog is open: Yes merges its records in and removes
// it, No leaves it until the next start. A copy that is not a store is named once and left
// alone.
class ConflictCopies : public QObject {
    Q_OBJECT
public:
    // `watch` tells of changes in the folder and when the window is free for a question.
    ConflictCopies(records::Session& session, forms::MessageService& messages, QWidget& window,
                   StoreWatch& watch);

    // Offers every copy in the folder that this run has not offered yet, as soon as the window
    // is free, and from now on each new one. First called at the login.
    void offer();

signals:
    // A copy's merge changed the session's records or settings: views fill again.
    void recordsMerged(const records::MergeReport& report);

private:
    void folderChanged(const QStringList& names);
    void offerNow();
    void offerCopy(const std::filesystem::path& copy);

    records::Session& session_;
    forms::MessageService& messages_;
    QWidget& window_;
    StoreWatch& watch_;
    // The copies answered in this run (No, or not a store), by name.
    std::set<std::string> answered_;
    bool offering_ = false;
    // An offer waits for the window to be free.
    bool pending_ = false;
    // The user's name at the login: a copy made before a rename here still holds it.
    std::string loginName_;
    bool offeredOnce_ = false;
};

} // namespace tessarind::mainwin
