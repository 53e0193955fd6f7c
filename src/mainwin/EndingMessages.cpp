#include "mainwin/EndingMessages.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace tessarind::mainwin {

EndingMessages::EndingMessages(std::shared_ptr<forms::MessageService> shown)
    : shown_(std::move(shown)) {}

void EndingMessages::silence() {
    silenced_ = true;
    // A question on screen (whether to wait for a stalled save) would hold the end up.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible())
            box->done(QMessageBox::No);
    }
}

void EndingMessages::tell(QWidget* parent, const forms::Message& message) {
    if (!silenced_)
        shown_->tell(parent, message);
}

bool EndingMessages::ask(QWidget* parent, const forms::Message& question) {
    return !silenced_ && shown_->ask(parent, question);
}

} // namespace tessarind::mainwin
