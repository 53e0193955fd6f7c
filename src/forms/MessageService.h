#pragma once

#include <QMessageBox>
#include <QString>

#include <memory>

class QWidget;

namespace tessarind::forms {

// One message box: its text, title and icon, and text that the box shows only on request
// (a list too long for the message itself).
struct Message {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString details = {};
    // A question whose Yes throws something away answers No to a bare Enter.
    bool noByDefault = false;
    // Shown under the text (where `details` waits behind a button).
    QString detailLine = {};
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
// Generate found no random bytes to draw a password from.
Message noRandomPassword();
// What start-up says when it cannot go on.
Message startUpFailure();
// Said at exit when the last change could not be committed.
Message lastChangeFailure();
// Said at exit when the plain working copy could not be removed (a disk turned read-only).
Message workingCopyLeftOnDisk(const QString& path);
// Said at exit when the running encryptor could not be given its parked name again.
Message encryptorNotParked(const QString& runningPath, const QString& parkedName);
// Said at start-up when an earlier run had left its plain working copy, now removed.
Message workingCopyLeftBehindRemoved(const QString& path);
// Said at start-up when the run before was ended by a signal while a change was saved.
Message lastChangeMayBeLost();
// Said when the working copy was removed or changed by another program and has been
// written again from what this program holds.
Message workingCopyRestored();
// Said instead when it could not be written again; `occupied` when something that is not a
// plain file is in its place.
Message workingCopyNotWritten(bool occupied);
// Said at start-up when a file of the set is a link or not a regular file.
Message unsafeFile(const QString& fileName);
// Said at start-up when another user could change a file or folder the store relies on:
// which one, and the command that mends it.
Message untrustedFile(const QString& file, const QString& mend);
// Said at start-up when the disk of the program folder does not keep file modes, so that
// the working copy would be open to other users.
Message modesNotKept(const QString& folder);
// Said at start-up when the stored password holds a character that cannot be typed.
Message untypablePassword();
// Said when New would take a category past the most records a store may hold.
Message categoryFull();
// Said instead of carrying out a command when another program changed the records since
// the grid was filled: the grid is filled again, and the user chooses anew.
Message recordsChangedElsewhere();

} // namespace tessarind::forms
