#pragma once

#include "mainwin/MainWindow.h"
#include "mainwin/MessageSink.h"

#include <QAction>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <memory>

namespace tessarind::testing {

// Every message the main window shows, in order; nothing is put on screen.
class RecordedMessages {
public:
    mainwin::MessageSink sink();
    const QList<mainwin::Message>& all() const { return *messages_; }
    QStringList texts() const;

private:
    std::shared_ptr<QList<mainwin::Message>> messages_ =
        std::make_shared<QList<mainwin::Message>>();
};

// The visible form of type Form that the main window has open, or null.
template <typename Form> Form* openForm(const mainwin::Main& main) {
    for (Form* form : main.findChildren<Form*>()) {
        if (form->isVisible())
            return form;
    }
    return nullptr;
}

// The named child widget of `form`; fails the test when it is missing.
template <typename Widget> Widget* child(const QObject* form, const char* name) {
    auto* widget = form != nullptr ? form->findChild<Widget*>(QLatin1String(name)) : nullptr;
    if (widget == nullptr)
        qWarning("missing widget %s", name);
    return widget;
}

QAction* menuAction(const mainwin::Main& main, const char* name);

// Types the password into the open login form and presses OK. False when there was no login
// form or OK stayed disabled.
bool logIn(const mainwin::Main& main, const QString& password);

// Fills in the open first-run form and presses OK.
bool createUser(const mainwin::Main& main, const QString& name, const QString& password);

} // namespace tessarind::testing
