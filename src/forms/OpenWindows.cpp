/*
 * Finds a window's open dialogs and menus by climbing parent links from the application's
 * top-level widgets, and closes them by kind.
 */
#include "forms/OpenWindows.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

namespace tessarind::forms {

namespace {

// Counts only real windows on the way up, `owner` excluded: a message box over a dialog of `owner`
// gives 2, the dialog 1.
int depthBelow(const QWidget& window, const QWidget& owner) {
    int depth = 0;
    for (const QWidget* widget = &window; widget != &owner && widget != nullptr;
         widget = widget->parentWidget()) {
        if (widget->isWindow())
            ++depth;
    }
    return depth;
}

} // namespace

bool belongsTo(const QWidget& window, const QWidget& owner) {
    for (const QWidget* widget = &window; widget != nullptr; widget = widget->parentWidget()) {
        if (widget == &owner)
            return true;
    }
    return false;
}

std::vector<QPointer<QWidget>> openWindowsOf(const QWidget& owner) {
    std::vector<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &owner && window->isVisible() && belongsTo(*window, owner))
            windows.push_back(window);
    }
    std::stable_sort(windows.begin(), windows.end(), [&owner](QWidget* a, QWidget* b) {
        return depthBelow(*a, owner) > depthBelow(*b, owner);
    });
    // Closing one window may destroy another in the list; its QPointer then reads null instead of
    // dangling.
    return {windows.begin(), windows.end()};
}

void closeWindow(QWidget& window) {
    if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        // close() would pass through the dialog's closeEvent(), which can refuse; done() does not
        // ask it.
        dialog->done(QDialog::Rejected);
        return;
    }
    window.close();
}

} // namespace tessarind::forms
