#pragma once

#include <functional>

class QDialog;

namespace tessarind::forms {

// Runs `announce`, which emits a signal of the dialog whose receiver may delete it (an exit
// that ends the program, say), then finishes the dialog with `result` if it still exists.
void finishAfter(QDialog& dialog, int result, const std::function<void()>& announce);

} // namespace tessarind::forms
