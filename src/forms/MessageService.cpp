#include "forms/MessageService.h"

namespace tessarind::forms {

namespace {

class MessageBoxes final : public MessageService {
public:
    void tell(QWidget* parent, const Message& message) override {
        QMessageBox box(message.icon, message.title, message.text, QMessageBox::Ok, parent);
        if (!message.details.isEmpty())
            box.setDetailedText(message.details);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    bool ask(QWidget* parent, const Message& question) override {
        QMessageBox box(question.icon, question.title, question.text,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setWindowModality(Qt::ApplicationModal);
        box.setDefaultButton(question.noByDefault ? QMessageBox::No : QMessageBox::Yes);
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

Message noRandomPassword() {
    return {QStringLiteral("Error"), QStringLiteral("No random password could be made."),
            QMessageBox::Warning};
}

Message startUpFailure() {
    return {QStringLiteral("Error"),
            QStringLiteral("An error has occured. This program will now exit."),
            QMessageBox::Critical};
}

Message lastChangeFailure() {
    return {QStringLiteral("Error"), QStringLiteral("The last change could not be saved."),
            QMessageBox::Warning};
}

Message workingCopyRestored() {
    return {QStringLiteral("Error"),
            QStringLiteral("Tessarind.tmp was removed or changed by another program. It has been "
                           "written again from the records Tessarind holds."),
            QMessageBox::Warning};
}

Message unsafeFile(const QString& fileName) {
    return {QStringLiteral("Error"),
            fileName + QStringLiteral(" is a link or not a regular file. Tessarind does not "
                                      "use it and has changed no file."),
            QMessageBox::Critical};
}

Message untypablePassword() {
    return {QStringLiteral("Error"),
            QStringLiteral("The stored password holds a character that cannot be typed, so no "
                           "password will match it."),
            QMessageBox::Warning};
}

Message changedRecordGone() {
    return {QStringLiteral("Tessarind"),
            QStringLiteral("The record you were changing is no longer in the store. What you "
                           "typed is shown as a new record: choose Add to keep it."),
            QMessageBox::Information};
}

Message lockFailure() {
    return {QStringLiteral("Error"),
            QStringLiteral("The records could not be written to the store, so Tessarind was not "
                           "locked."),
            QMessageBox::Warning};
}

Message unlockFailure() {
    return {QStringLiteral("Error"),
            QStringLiteral("Tessarind.ini could not be read. Tessarind stays locked."),
            QMessageBox::Warning};
}

} // namespace tessarind::forms
