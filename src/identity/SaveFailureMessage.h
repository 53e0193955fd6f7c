#pragma once

class QWidget;

namespace tessarind::identity {

// Tells the user that a change did not reach the store. The message box is window-modal to
// `dialog` and returns at once, so the dialog stays open and usable once it is dismissed.
void showSaveFailure(QWidget* dialog);

} // namespace tessarind::identity
