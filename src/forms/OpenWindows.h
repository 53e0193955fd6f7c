#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace tessarind::forms {

// True when `window` is `owner` or one of its windows (its dialogs, and theirs).
bool belongsTo(const QWidget& window, const QWidget& owner);

// The visible windows of `owner` other than itself (its dialogs, their message boxes, an
// open menu), the innermost first, so that each can be closed before the one beneath it.
std::vector<QPointer<QWidget>> openWindowsOf(const QWidget& owner);

// Ends a dialog as its Cancel would (finished(Rejected), on which its opener tidies up),
// even one that ignores Escape; any other window is closed.
void closeWindow(QWidget& window);

} // namespace tessarind::forms
