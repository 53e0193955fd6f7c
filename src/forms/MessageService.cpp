/*
 * Shows messages and questions as Qt message boxes, and builds the texts the program reports its
 * failures with. The builder functions just fill in a Message with title, text and icon; nothing
 * appears until a caller passes it to a MessageService. The implementation here waits in exec()
 * until the user answers. messageBoxes() hands it out behind the interface, so callers do not
 * depend on the class.
 */
#include "forms/MessageService.h"

namespace tessarind::forms {

namespace {

class MessageBoxes final : public MessageService {
public:
    void tell(QWidget* parent, const Message& message) override {
        QMessageBox box(message.icon, message.title, message.text, QMessageBox::Ok, parent);
        // Optional parts: details go behind the box's button for showing details, while detailLine
        // stands visibly below the text. Empty ones are left out, so no such button appears
        // without details.
        if (!message.details.isEmpty())
            box.setDetailedText(message.details);
        if (!message.detailLine.isEmpty())
            box.setInformativeText(message.detailLine);
        // Blocks the program's other windows while the box is open, not just the parent's.
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    bool ask(QWidget* parent, const Message& question) override {
        QMessageBox box(question.icon, question.title, question.text,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setWindowModality(Qt::ApplicationModal);
        // The button that Enter presses. A question with noByDefault set needs a deliberate Yes.
        box.setDefaultButton(question.noByDefault ? QMessageBox::No : QMessageBox::Yes);
        // Closing the box or pressing Escape counts as No, since No is the box's escape button, so
        // the caller gets false.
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

// The path stands between blank lines, so that it can be read and copied apart from the sentence
// around it.
Message workingCopyLeftOnDisk(const QString& path) {
    return {QStringLiteral("Error"),
            QStringLiteral("Tessarind could not remove its working copy, which holds every record "
                           "in plain text:\n\n%1\n\nRemove it yourself as soon as the disk "
                           "allows it.")
                .arg(path),
            QMessageBox::Critical};
}

Message encryptorNotParked(const QString& runningPath, const QString& parkedName) {
    return {QStringLiteral("Error"),
            QStringLiteral("Tessarind could not rename %1 back to %2. Rename it yourself before "
                           "Tessarind is started again.")
                .arg(runningPath, parkedName),
            QMessageBox::Critical};
}

// Says that the file is already gone, so it belongs after a successful removal;
// workingCopyLeftOnDisk() is the text for a removal that failed.
Message workingCopyLeftBehindRemoved(const QString& path) {
    return {QStringLiteral("Tessarind"),
            QStringLiteral("The last run of Tessarind left its working copy, which holds every "
                           "record in plain text, on disk:\n\n%1\n\nIt has been removed.")
                .arg(path),
            QMessageBox::Warning};
}

Message lastChangeMayBeLost() {
    return {QStringLiteral("Tessarind"),
            QStringLiteral("Tessarind was ended while a change was being saved. The last change "
                           "may not have been saved."),
            QMessageBox::Warning};
}

// For a rewrite that has succeeded; workingCopyNotWritten() covers the one that has not.
Message workingCopyRestored() {
    return {QStringLiteral("Error"),
            QStringLiteral("Tessarind.tmp was removed or changed by another program. It has been "
                           "written again from the records Tessarind holds."),
            QMessageBox::Warning};
}

// `occupied` chooses between two remedies: true tells the user to remove what stands in the file's
// place, false reports that writing it again failed.
Message workingCopyNotWritten(bool occupied) {
    return {QStringLiteral("Error"),
            occupied ? QStringLiteral("Tessarind.tmp cannot be written because something else "
                                      "is in its place. Remove it so that changes can be saved.")
                     : QStringLiteral("Tessarind.tmp was removed or changed by another program "
                                      "and could not be written again."),
            QMessageBox::Warning};
}

// The text promises that no file was changed, so it fits a caller that stops before its first
// write. The same holds for untrustedFile().
Message unsafeFile(const QString& fileName) {
    return {QStringLiteral("Error"),
            fileName + QStringLiteral(" is a link or not a regular file. Tessarind does not "
                                      "use it and has changed no file."),
            QMessageBox::Critical};
}

// `mend` is the command the user is to run. It comes last, after a blank line, with no full stop
// behind it that could be copied along.
Message untrustedFile(const QString& file, const QString& mend) {
    return {QStringLiteral("Error"),
            file +
                QStringLiteral(" can be changed by another user. Tessarind does not use it "
                               "and has changed no file. To mend it, run:\n\n") +
                mend,
            QMessageBox::Critical};
}

// Says that no plain text was written, so the check behind it has to come before the working copy
// is created.
Message modesNotKept(const QString& folder) {
    // fmask=0077 rather than 0177: the encryptor must stay runnable for its owner.
    return {QStringLiteral("Error"),
            QStringLiteral("The disk that holds ") + folder +
                QStringLiteral(" does not keep file permissions, so other users could read the "
                               "records there. Tessarind has written no plain text. Mount the "
                               "disk with fmask=0077, or move the program folder to a disk that "
                               "keeps file permissions."),
            QMessageBox::Critical};
}

Message untypablePassword() {
    return {QStringLiteral("Error"),
            QStringLiteral("The stored password holds a character that cannot be typed, so no "
                           "password will match it."),
            QMessageBox::Warning};
}

Message categoryFull() {
    return {QStringLiteral("Tessarind"),
            QStringLiteral("A category holds at most a million records. Nothing was added."),
            QMessageBox::Warning};
}

// Says that the list is already up to date, so the caller has to reload it before showing this,
// and must have dropped the requested action.
Message recordsChangedElsewhere() {
    return {QStringLiteral("Tessarind"),
            QStringLiteral("Another program changed the records meanwhile, so nothing was done. "
                           "The list now shows them as they are: choose the record again."),
            QMessageBox::Information};
}

} // namespace tessarind::forms
