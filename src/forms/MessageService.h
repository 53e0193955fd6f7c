#pragma once

#include <QMessageBox>
#include <QString>

#include <memory>

class QWidget;

namespace tessarind::forms {

// One message box: its text, title and icon.
struct Message {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// How every window tells the user something and asks a yes-or-no question. Windows get it
// through their constructors, so a test hands in one that records what was said and answers
// what was asked.
class MessageService {
public:
    virtual ~MessageService() = default;

    // Shows the message with one OK button; returns when the user has dismissed it.
    virtual void tell(QWidget* parent, const Message& message) = 0;
    // Asks with Yes and No buttons; true for Yes.
    virtual bool ask(QWidget* parent, const Message& question) = 0;
};

// Application-modal message boxes.
std::shared_ptr<MessageService> messageBoxes();

// What a window says when a change did not reach the store.
Message saveFailure();

} // namespace tessarind::forms
