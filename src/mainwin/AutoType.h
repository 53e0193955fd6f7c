#pragma once

#include "autotype/AutoTypeSequence.h"
#include "platform/DesktopKeyboard.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessarind::records {
struct CategoryDescription;
}

namespace tessarind::forms {
class MessageService;
}

namespace tessarind::platform {
class GlobalShortcut;
}

namespace tessarind::mainwin {

class Main;

// Auto-type: a record's user name and password typed into another program's window, as the
// options' sequence says, so that nothing passes through the clipboard. Type user name and
// password steps aside for the window the user was in before; the global shortcut types into
// the active window the record its title names, or offers a chooser.
//
// Nothing is ever typed into a window of this program, and the active window is checked
// before each step: when the focus moved, the typing stops at once and the user is told.
// On a Wayland session (asked of logind) no program sees which window is active, so the
// commands are off there.
class AutoType : public QObject {
    Q_OBJECT
public:
    // A null keyboard means the desktop's on X11 (none on any other platform).
    AutoType(Main& main, forms::MessageService& messages,
             std::shared_ptr<platform::DesktopKeyboard> keyboard);
    ~AutoType() override;

    // Why the commands are off here, or nothing while they work.
    std::optional<QString> unavailable() const;

    // Type user name and password on this record; nothing when it has neither.
    void typeRecord(const records::CategoryDescription& category, int record);
    // Takes the global shortcut the options name (after they changed).
    void applyOptions();
    // The unlock the global shortcut waited for.
    void unlocked();
    // The lock: the chooser (a window of its own, not one of the main window's) closes.
    void locked();

signals:
    // Whether the commands work here became known.
    void availabilityChanged();

private:
    struct Credentials {
        std::string userName;
        std::string password;
        ~Credentials();
    };
    void shortcutPressed();
    void typeByTitle(platform::DesktopWindow target, const std::string& title);
    std::optional<Credentials> credentialsOf(const records::CategoryDescription& category,
                                             int record);
    // Steps aside, waits for `target` to be active and types the sequence into it.
    void typeInto(platform::DesktopWindow target, Credentials credentials);
    void waitForTarget();
    void runFrom(std::size_t step);
    bool stillOnTarget();
    void finish();
    void tell(const QString& text);

    Main& main_;
    forms::MessageService& messages_;
    std::shared_ptr<platform::DesktopKeyboard> keyboard_;
    platform::GlobalShortcut* shortcut_ = nullptr;
    bool sessionKnown_ = false;
    bool wayland_ = false;

    // The run under way: its window, what it types, and where it is.
    platform::DesktopWindow target_ = 0;
    std::optional<Credentials> credentials_;
    std::vector<autotype::TypeStep> steps_;
    QTimer waitTimer_;
    int waited_ = 0;
    // The global shortcut pressed while locked: typed after the unlock.
    platform::DesktopWindow pendingTarget_ = 0;
    std::string pendingTitle_;
    // The chooser on screen, if any.
    QPointer<QWidget> chooser_;
};

} // namespace tessarind::mainwin
