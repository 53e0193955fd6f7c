#pragma once

#include "platform/FolderWatch.h"
#include "records/MergeReport.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace tessarind::records {
class Session;
}
namespace tessarind::forms {
class MessageService;
}

namespace tessarind::mainwin {

// Watches the program folder while the program runs and merges a store that something else
// put in the session's store's place, about a second after the folder went quiet (a sync
// tool writes in steps). Nothing runs while a dialog or message box is open over the
// window, while a save waits or while the records are locked away: it waits until the
// window is free again (a dialog's own save merges in its commit). What a merge brought in
// is told over the window once it is free; once the end has begun it goes to standard
// error and to the next start instead.
class StoreWatch : public QObject {
    Q_OBJECT
public:
    StoreWatch(QWidget& window, records::Session& session, forms::MessageService& messages,
               QObject* parent = nullptr);
    ~StoreWatch() override;

    // Runs `task` as soon as no dialog is open over the window (at once when none is).
    void whenWindowIsFree(std::function<void()> task);
    // Whether nothing is open over the window and no save waits: a merge may run.
    bool windowIsFree() const;
    // From now on merges are told on standard error and to the next start.
    void endHasBegun() { ending_ = true; }
    // How long the folder must stay quiet before the store is looked at (tests shorten it).
    void setSettleTime(std::chrono::milliseconds settle) { settle_.setInterval(settle); }

signals:
    // The folder went quiet after these names changed (an empty name: any may have).
    void folderChanged(const QStringList& names);
    // A merge changed the session's records or settings: views fill again.
    void recordsMerged(const records::MergeReport& report);

private:
    void heard();
    void settled();
    void runWaiting();
    void mergeTold(const records::MergeReport& report);

    QWidget& window_;
    records::Session& session_;
    forms::MessageService& messages_;
    platform::FolderWatch watch_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer settle_;
    // Looks again while tasks wait for the window to be free.
    QTimer retry_;
    QStringList changed_;
    std::deque<std::function<void()>> waiting_;
    bool ending_ = false;
};

} // namespace tessarind::mainwin
