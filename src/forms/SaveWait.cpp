#include "forms/SaveWait.h"

#include "forms/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <memory>

namespace tessarind::forms {
namespace {

// How often the commit is looked at, and when the note appears (most saves end first).
constexpr int kPollMs = 10;
constexpr qint64 kNoteAfterMs = 300;

// Drops the user's input to every window of the program while it is installed.
class InputBlocker final : public QObject {
public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

    void setActive(bool active) { active_ = active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!active_)
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Only asks the focus widget whether it takes the key; the key itself is dropped
            // below, unless it is a program-wide shortcut.
            return QObject::eventFilter(watched, event);
        case QEvent::Shortcut: {
            // A program-wide command (the lock) waits for the save itself: pressed right
            // after the key that saves, it must not be lost.
            const auto* action = qobject_cast<const QAction*>(watched);
            if (action != nullptr && action->shortcutContext() == Qt::ApplicationShortcut)
                return QObject::eventFilter(watched, event);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        case QEvent::Close:
            // A close box clicked meanwhile: the window stays.
            event->ignore();
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    bool active_ = true;
};

Message stillSavingQuestion() {
    return {QStringLiteral("Error"),
            QStringLiteral("Saving the change is taking longer than it should. Wait for it?\n\n"
                           "Choose No to give the change up."),
            QMessageBox::Question};
}

} // namespace

bool waitWhileSaving(QWidget* window, MessageService& messages, const std::function<bool()>& ended,
                     std::chrono::milliseconds limit, const std::function<Leaving()>& leaving) {
    const auto leavingNow = [&leaving] { return leaving ? leaving() : Leaving::No; };
    if (ended())
        return true;
    InputBlocker blocker;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QLabel> note;
    QElapsedTimer waited;
    waited.start();
    qint64 askAt = limit.count();
    bool waitOn = true;

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ended()) {
            loop.quit();
            return;
        }
        const Leaving end = leavingNow();
        if (end == Leaving::NoLonger) {
            waitOn = false;
            loop.quit();
            return;
        }
        if (!note && waited.elapsed() >= kNoteAfterMs) {
            note = std::make_unique<QLabel>(QStringLiteral("Saving..."), nullptr,
                                            Qt::ToolTip | Qt::FramelessWindowHint);
            note->setObjectName(QStringLiteral("SavingNote"));
            note->setMargin(8);
            note->adjustSize();
            if (window != nullptr)
                note->move(window->geometry().center() - note->rect().center());
            note->show();
        }
        // Nobody may be there to answer once the program is being ended.
        if (end == Leaving::WaitOn || waited.elapsed() < askAt)
            return;
        poll.stop();
        blocker.setActive(false);
        QApplication::restoreOverrideCursor();
        waitOn = messages.ask(window, stillSavingQuestion());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        blocker.setActive(true);
        // A No from the box being closed by the program's end is nobody's answer: the wait
        // goes on for as long as the end allows.
        if (!waitOn && !ended() && leavingNow() == Leaving::No) {
            loop.quit();
            return;
        }
        waitOn = true;
        askAt = waited.elapsed() + limit.count();
        poll.start();
    });
    poll.start();
    loop.exec();
    QApplication::restoreOverrideCursor();
    return waitOn;
}

} // namespace tessarind::forms
