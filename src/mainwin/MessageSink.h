#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace tessarind::mainwin {

// One message box of the main window: its text, title and icon, with a single OK button.
struct Message {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Shows a message and returns when the user has dismissed it. Tests pass one that records.
using MessageSink = std::function<void(QWidget* parent, const Message& message)>;

// Shows the message in an application-modal QMessageBox.
MessageSink messageBoxSink();

} // namespace tessarind::mainwin
