#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace tessarind::forms {

class MessageService;

// How the program's end bears on a save's wait.
enum class Leaving {
    No,       // the program is not being ended
    WaitOn,   // it is being ended but may still wait: the wait goes on, asking nothing
    NoLonger, // it may wait no longer: the change is given up
};

// Waits for a save's commit while the program keeps painting: every window takes no input
// meanwhile (what the user clicks or types is dropped, never run later, but for a program-wide
// shortcut such as the lock's, whose command waits for the save itself), the busy cursor and
// a small "Saving..." note show that it is saving, and after `limit` the user is asked
// whether to wait on. Returns true once `ended` says the commit has finished, false when the
// user gave the change up, or as soon as `leaving` says that the program may wait no longer.
// A question that the program's end closes unanswered gives nothing up.
bool waitWhileSaving(QWidget* window, MessageService& messages, const std::function<bool()>& ended,
                     std::chrono::milliseconds limit, const std::function<Leaving()>& leaving = {});

} // namespace tessarind::forms
