/*
 * Gathers the names of files changed in the store's folder and, once no change has been heard for
 * a second, has the session merge a changed store. Merges asked for here and the telling of their
 * results pass through one queue, run in order and only while the window is free, with a timer to
 * try again. Reports from the session's own notice take the same path, but once the program is
 * ending they go to stderr and a note for the next start.
 */
#include "mainwin/StoreWatch.h"

#include "forms/MessageService.h"
#include "forms/OpenWindows.h"
#include "records/Session.h"
#include "store/NextStartNotice.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>

namespace tessarind::mainwin {

namespace {

constexpr std::chrono::milliseconds kSettle{1000};
constexpr std::chrono::milliseconds kRetry{250};

} // namespace

StoreWatch::StoreWatch(QWidget& window, records::Session& session, forms::MessageService& messages,
                       QObject* parent)
    : QObject(parent), window_(window), session_(session), messages_(messages),
      watch_(session.files().folder) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettle);
    connect(&settle_, &QTimer::timeout, this, &StoreWatch::settled);
    retry_.setInterval(kRetry);
    connect(&retry_, &QTimer::timeout, this, &StoreWatch::runWaiting);
    if (watch_.isWatching()) {
        notifier_ = new QSocketNotifier(watch_.descriptor(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &StoreWatch::heard);
    }
    session_.setMergeNotice([this](const records::MergeReport& report) { mergeTold(report); });
}

StoreWatch::~StoreWatch() {
    // The session's callback captures this object, so the session must outlive it, and a merge
    // after this point must not call back.
    session_.setMergeNotice({});
}

// Each call restarts the single-shot timer: changes heard at 0 ms and 600 ms settle together at
// 1600 ms, each name listed once.
void StoreWatch::heard() {
    for (std::string& name : watch_.takeChangedNames()) {
        const QString text = QString::fromStdString(name);
        if (!changed_.contains(text))
            changed_.append(text);
    }
    // Quiet for a while first: a sync tool or a cloud drive may still be writing.
    settle_.start();
}

void StoreWatch::settled() {
    const QStringList names = std::exchange(changed_, {});
    const QString store = QString::fromStdString(session_.files().store.filename().string());
    if (names.contains(store) || names.contains(QString())) {
        whenWindowIsFree([this] {
            const records::MergeReport report = session_.mergeChangedStore();
            if (report.kind != records::MergeReport::Kind::NothingNew)
                mergeTold(report);
        });
    }
    // Sent for every settled batch, possibly before the merge has run, as that may still be
    // waiting.
    emit folderChanged(names);
}

bool StoreWatch::windowIsFree() const {
    if (session_.isSaving() || session_.isLocked() || !window_.isEnabled() ||
        QApplication::activeModalWidget() != nullptr)
        return false;
    return forms::openWindowsOf(window_).empty();
}

void StoreWatch::whenWindowIsFree(std::function<void()> task) {
    waiting_.push_back(std::move(task));
    runWaiting();
}

void StoreWatch::runWaiting() {
    // Each task may open a window (a message): the next one waits for it to close.
    while (!waiting_.empty() && windowIsFree() && !ending_) {
        // Taken off the queue before it runs, because a task can come back here: the merge task
        // queues its message through mergeTold(), and a task still at the front would run again.
        std::function<void()> task = std::move(waiting_.front());
        waiting_.pop_front();
        task();
    }
    if (waiting_.empty() || ending_)
        retry_.stop();
    else if (!retry_.isActive())
        retry_.start();
}

void StoreWatch::mergeTold(const records::MergeReport& report) {
    const std::string text = records::mergeMessage(report, session_.files().store);
    if (ending_) {
        // Nobody may be there to read a message: the terminal or the session's log is told,
        // and the next start says it again.
        if (!text.empty()) {
            std::fprintf(stderr, "Tessarind: %s\n", text.c_str());
            store::leaveNextStartNote(session_.files().folder, text);
        }
        return;
    }
    const bool merged = report.kind == records::MergeReport::Kind::Merged;
    // The task may run after the caller's report is gone, so it holds copies.
    whenWindowIsFree([this, text, report, merged] {
        if (merged)
            emit recordsMerged(report);
        if (!text.empty())
            messages_.tell(
                &window_, forms::Message{QStringLiteral("Tessarind"), QString::fromStdString(text),
                                         merged ? QMessageBox::Information : QMessageBox::Warning});
    });
}

} // namespace tessarind::mainwin
