#pragma once

class QStatusBar;
class QWidget;

namespace tessarind::forms {

// A dialog's one-line status bar, objectName "StatusBar", without a size grip.
QStatusBar* addStatusBar(QWidget* dialog);

// Lays a dialog out as its form of placed controls with, when given, the status bar along
// the bottom below it; the dialog takes exactly their size.
void stackFormAndStatusBar(QWidget* dialog, QWidget* form, QStatusBar* statusBar = nullptr);

} // namespace tessarind::forms
