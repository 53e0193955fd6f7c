#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace tessarind::forms {

class MessageService;

// Waits for a save's commit while the program keeps painting: every window takes no input
// meanwhile (what the user clicks or types is dropped, never run later), the busy cursor and
// a small "Saving..." note show that it is saving, and after `limit` the user is asked
// whether to wait on. Returns true once `ended` says the commit has finished, false when the
// user gave the change up, or as soon as `leaving` says that the program, being ended, may
// wait no longer.
bool waitWhileSaving(QWidget* window, MessageService& messages, const std::function<bool()>& ended,
                     std::chrono::milliseconds limit, const std::function<bool()>& leaving = {});

} // namespace tessarind::forms
