/*
 * Builds a stateless sink; each call runs a nested event loop, so timers still fire while the box
 * is open.
 */
#include "mainwin/MessageSink.h"

namespace tessarind::mainwin {

MessageSink messageBoxSink() {
    return [](QWidget* parent, const Message& message) {
        QMessageBox box(message.icon, message.title, message.text, QMessageBox::Ok, parent);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    };
}

} // namespace tessarind::mainwin
