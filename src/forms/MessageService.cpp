#include "forms/MessageService.h"

namespace tessarind::forms {

namespace {

class MessageBoxes final : public MessageService {
public:
    void tell(QWidget* parent, const Message& message) override {
        QMessageBox box(message.icon, message.title, message.text, QMessageBox::Ok, parent);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    bool ask(QWidget* parent, const Message& question) override {
        QMessageBox box(question.icon, question.title, question.text,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setWindowModality(Qt::ApplicationModal);
        return box.exec() == QMessageBox::Yes;
    }
};

} // namespace

std::shared_ptr<MessageService> messageBoxes() {
    return std::make_shared<MessageBoxes>();
}

Message saveFailure() {
    return {QStringLiteral("Error"), QStringLiteral("The change could not be saved."),
            QMessageBox::Warning};
}

} // namespace tessarind::forms
