// The profile dialog: its two modes, the lock by the current password, and that each change
// stores exactly one key and commits it.
#include "identity/ChangeUserProfile.h"
#include "support/OpenStore.h"
#include "support/WidgetDriving.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <string>

using tessarind::identity::ChangeUserProfile;
using tessarind::testing::child;
using tessarind::testing::OpenStore;
using tessarind::testing::typeText;

namespace {

// Drives the profile dialog through its widgets, by mouse clicks and typed keys, and then compares
// what the store has committed with what it held before. A test writes a store from INI text,
// opens it, builds the dialog on the store's session and message sink, and looks the widgets up by
// object name. Signal spies count how often the dialog finished or announced a new name. Since
// name and password sit in the same section, most tests that change one also check that the other
// kept its value.
const QString kLoadMessage = QStringLiteral("Only one item can be changed at one time");

// Name and password go into the INI text as they are, without quoting, so a line break in either
// would start a new entry. The Web section is a bystander: a change in the profile must leave it
// as it was.
std::string storeWith(const std::string& name, const std::string& password) {
    return "[General]\nUName=" + name + "\nPWord=" + password + "\n[Web]\nNumber=1\nSN1=Example\n";
}

// Looks up the dialog's widgets once and keeps plain pointers to them. It owns nothing, so an
// instance may be used only while its dialog lives; it can be assigned again to point at another
// dialog.
struct ProfileDialog {
    explicit ProfileDialog(const QWidget& dialog)
        : nameMode(child<QRadioButton>(&dialog, "Option1")),
          passwordMode(child<QRadioButton>(&dialog, "Option2")),
          nameFrame(child<QGroupBox>(&dialog, "Frame1")),
          passwordFrame(child<QGroupBox>(&dialog, "Frame2")),
          name(child<QLineEdit>(&dialog, "usrName")),
          currentLabel(child<QLabel>(&dialog, "Label1")),
          current(child<QLineEdit>(&dialog, "curPass")), newLabel(child<QLabel>(&dialog, "Label2")),
          newPassword(child<QLineEdit>(&dialog, "newPass")),
          confirmLabel(child<QLabel>(&dialog, "Label3")),
          confirmation(child<QLineEdit>(&dialog, "newPassConfirm")),
          change(child<QPushButton>(&dialog, "cmdChange")),
          cancel(child<QPushButton>(&dialog, "cmdCancel")),
          statusBar(child<QStatusBar>(&dialog, "StatusBar")) {}

    // To be checked before any other use: unlocked(), locked() and the tests follow these pointers
    // without testing them for null.
    bool complete() const {
        return nameMode && passwordMode && nameFrame && passwordFrame && name && currentLabel &&
               current && newLabel && newPassword && confirmLabel && confirmation && change &&
               cancel && statusBar;
    }
    // The new-password rows take input (in password mode) only when unlocked.
    bool unlocked() const {
        // isEnabled() also takes the parents into account, so this is false while the surrounding
        // frame is disabled, even if the rows themselves are enabled.
        return newPassword->isEnabled() && confirmation->isEnabled() && newLabel->isEnabled() &&
               confirmLabel->isEnabled();
    }
    // Not simply the opposite of unlocked(): when only some of the four widgets are enabled, both
    // answer false, so a half-switched lock fails whichever one a test expects.
    bool locked() const {
        return !newPassword->isEnabled() && !confirmation->isEnabled() && !newLabel->isEnabled() &&
               !confirmLabel->isEnabled();
    }

    QRadioButton* nameMode;
    QRadioButton* passwordMode;
    QGroupBox* nameFrame;
    QGroupBox* passwordFrame;
    QLineEdit* name;
    QLabel* currentLabel;
    QLineEdit* current;
    QLabel* newLabel;
    QLineEdit* newPassword;
    QLabel* confirmLabel;
    QLineEdit* confirmation;
    QPushButton* change;
    QPushButton* cancel;
    QStatusBar* statusBar;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for the test
// of the same name. Tests share no state: each one opens its own store, declared before the dialog
// so that the dialog is destroyed first and never outlives the session it refers to.
class ChangeUserProfileTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheStoredNameSelected();
    void modesEnableTheirOwnFrame();
    void currentPasswordLocksTheNewPassword_data();
    void currentPasswordLocksTheNewPassword();
    void mismatchThenCorrectedConfirmation();
    void nameChangeStoresOnlyTheName_data();
    void nameChangeStoresOnlyTheName();
    void typedPasswordsAreIgnoredInNameMode();
    void secondOpeningStartsFromTheFirstChange();
    void enterInAnyTextBoxPerformsChange_data();
    void enterInAnyTextBoxPerformsChange();
    void cancelStoresNothing();
    void failedSaveKeepsTheDialogOpenAndSaysSo();
};

void ChangeUserProfileTest::opensWithTheStoredNameSelected() {
    OpenStore store(storeWith("Ann", "Secret1"));
    QVERIFY(store.isOpen());
    ChangeUserProfile dialog(store.session(), store.messages());
    const ProfileDialog ui(dialog);
    QVERIFY(ui.complete());

    QCOMPARE(ui.statusBar->currentMessage(), kLoadMessage);
    QCOMPARE(ui.name->text(), QStringLiteral("Ann"));
    QCOMPARE(ui.name->selectedText(), QStringLiteral("Ann"));
    // Together with the selected text this shows that the selection covers the whole name from its
    // first character.
    QCOMPARE(ui.name->selectionStart(), 0);
    QVERIFY(ui.nameMode->isChecked());
    QVERIFY(!ui.passwordMode->isChecked());

    // Typing replaces the selected name.
    dialog.show();
    // No click or selectAll() comes first: if the dialog had lost its selection, the typed letters
    // would join Ann instead of replacing it.
    typeText(ui.name, QStringLiteral("Bob"));
    QCOMPARE(ui.name->text(), QStringLiteral("Bob"));
}

void ChangeUserProfileTest::modesEnableTheirOwnFrame() {
    OpenStore store(storeWith("Ann", "Secret1"));
    QVERIFY(store.isOpen());
    ChangeUserProfile dialog(store.session(), store.messages());
    const ProfileDialog ui(dialog);
    QVERIFY(ui.complete());
    dialog.show();

    QVERIFY(ui.nameFrame->isEnabled() && ui.name->isEnabled());
    QVERIFY(!ui.passwordFrame->isEnabled() && !ui.current->isEnabled());
    QVERIFY(!ui.currentLabel->isEnabled());
    // In name mode the disabled frame alone is enough to make this true; the same check after the
    // switch below is the one that tests the rows' own state.
    QVERIFY(ui.locked());

    QTest::mouseClick(ui.passwordMode, Qt::LeftButton);
    QVERIFY(ui.passwordMode->isChecked() && !ui.nameMode->isChecked());
    QVERIFY(!ui.nameFrame->isEnabled() && !ui.name->isEnabled());
    QVERIFY(ui.passwordFrame->isEnabled() && ui.current->isEnabled());
    QVERIFY(ui.currentLabel->isEnabled());
    // The frame is enabled now, so the rows are locked by their own state: no current password has
    // been typed yet.
    QVERIFY(ui.locked());

    // Unlocked, then back to name mode: the password frame takes no input, and nothing typed
    // is cleared.
    typeText(ui.current, QStringLiteral("Secret1"));
    QVERIFY(ui.unlocked());
    // A single letter is enough to show later that the text survives both mode switches.
    typeText(ui.newPassword, QStringLiteral("n"));
    QTest::mouseClick(ui.nameMode, Qt::LeftButton);
    QVERIFY(ui.nameFrame->isEnabled() && ui.name->isEnabled());
    QVERIFY(!ui.passwordFrame->isEnabled());
    // newPassword was unlocked a moment ago; it is disabled here because its frame is, not because
    // the lock came back.
    QVERIFY(!ui.current->isEnabled() && !ui.newPassword->isEnabled());
    QCOMPARE(ui.name->text(), QStringLiteral("Ann"));
    QVERIFY(ui.current->text() == QStringLiteral("Secret1"));

    // The new-password rows keep their own state through the switches.
    QTest::mouseClick(ui.passwordMode, Qt::LeftButton);
    // Nothing was typed between the switches, so the rows must have stayed unlocked inside the
    // disabled frame.
    QVERIFY(ui.unlocked());
    QVERIFY(ui.newPassword->text() == QStringLiteral("n"));
}

// The typed text is played key by key into the current-password box; unlocked is the state
// expected after the last key. The right password must match in full, including case, length and
// blanks.
void ChangeUserProfileTest::currentPasswordLocksTheNewPassword_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed"); // '\b' is Backspace
    QTest::addColumn<bool>("unlocked");

    QTest::newRow("right password") << "Secret1"
                                    << "Secret1" << true;
    QTest::newRow("lower case") << "Secret1"
                                << "secret1" << false;
    QTest::newRow("prefix") << "Secret1"
                            << "Secret" << false;
    QTest::newRow("one character more") << "Secret1"
                                        << "Secret12" << false;
    // The box passes through Secret12 and ends as Secret1, so the lock has to be decided anew
    // after each edit and not just once.
    QTest::newRow("one more, then erased") << "Secret1"
                                           << "Secret12\b" << true;
    QTest::newRow("trailing blank") << "Secret1"
                                    << "Secret1 " << false;
    // The stored side reaches the dialog as UTF-8 bytes and the typed side as a QString, so this
    // row fails if the two are compared in different encodings.
    QTest::newRow("non-ASCII") << QString::fromUtf8("grüß€") << QString::fromUtf8("grüß€") << true;
    // An empty box equals the empty stored password, yet the rows stay locked: the comparison
    // takes effect only when the box is edited. The next row ends with the same empty box, but
    // after two edits, and is unlocked.
    QTest::newRow("empty stored, nothing typed") << ""
                                                 << "" << false;
    QTest::newRow("empty stored, typed and erased") << ""
                                                    << "x\b" << true;
}

// Change stores the new password exactly when the rows are unlocked; locked, it does nothing
// and says nothing.
void ChangeUserProfileTest::currentPasswordLocksTheNewPassword() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, unlocked);

    OpenStore store(storeWith("Ann", stored.toStdString()));
    QVERIFY(store.isOpen());
    ChangeUserProfile dialog(store.session(), store.messages());
    const ProfileDialog ui(dialog);
    QVERIFY(ui.complete());
    QSignalSpy finished(&dialog, &ChangeUserProfile::finished);
    dialog.show();

    QTest::mouseClick(ui.passwordMode, Qt::LeftButton);
    typeText(ui.current, typed);
    QCOMPARE(ui.unlocked(), unlocked);
    // Checking both sides makes sure that all four widgets agree, whichever state is expected.
    QCOMPARE(ui.locked(), !unlocked);

    // Locked boxes take no typing; the test fills them to see that Change ignores them.
    ui.newPassword->setText(QStringLiteral("N3w"));
    ui.confirmation->setText(QStringLiteral("N3w"));
    QTest::mouseClick(ui.change, Qt::LeftButton);

    QCOMPARE(finished.count(), unlocked ? 1 : 0);
    QCOMPARE(dialog.isVisible(), !unlocked);
    // The dialog is a local object that is hidden and not destroyed when it finishes, so its
    // status bar can still be read afterwards.
    QCOMPARE(ui.statusBar->currentMessage(), unlocked ? QStringLiteral("Done") : kLoadMessage);
    // In the locked rows the stored password must come back unchanged although both new-password
    // boxes hold the same text.
    QVERIFY(store.committedText("PWord") == (unlocked ? QStringLiteral("N3w") : stored));
    QCOMPARE(store.committedText("UName"), QStringLiteral("Ann"));
}

void ChangeUserProfileTest::mismatchThenCorrectedConfirmation() {
    OpenStore store(storeWith("Ann", "Secret1"));
    QVERIFY(store.isOpen());
    ChangeUserProfile dialog(store.session(), store.messages());
    const ProfileDialog ui(dialog);
    QVERIFY(ui.complete());
    QSignalSpy finished(&dialog, &ChangeUserProfile::finished);
    dialog.show();

    QTest::mouseClick(ui.passwordMode, Qt::LeftButton);
    typeText(ui.current, QStringLiteral("Secret1"));
    typeText(ui.newPassword, QStringLiteral("Fresh1"));
    // Differs from the new password only in the case of its first letter, so a comparison that
    // ignores case would wrongly let it through.
    typeText(ui.confirmation, QStringLiteral("fresh1"));
    QTest::mouseClick(ui.change, Qt::LeftButton);

    QCOMPARE(ui.statusBar->currentMessage(), QStringLiteral("The passwords do not match"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(finished.count(), 0);
    QVERIFY(store.committedText("PWord") == QStringLiteral("Secret1"));
    // After a mismatch all three boxes keep their text, which is what lets the user correct one
    // box and press Change again.
    QVERIFY(ui.current->text() == QStringLiteral("Secret1"));
    QVERIFY(ui.newPassword->text() == QStringLiteral("Fresh1"));
    QVERIFY(ui.confirmation->text() == QStringLiteral("fresh1"));

    // Only the confirmation is corrected; the current password is not typed again.
    ui.confirmation->selectAll();
    // With the old text selected the typing replaces it; otherwise the box would hold both texts
    // and mismatch again.
    typeText(ui.confirmation, QStringLiteral("Fresh1"));
    QTest::mouseClick(ui.change, Qt::LeftButton);

    QCOMPARE(ui.statusBar->currentMessage(), QStringLiteral("Done"));
    QCOMPARE(finished.count(), 1);
    // The first at(0) picks the first emission, the second its first argument, the dialog's result
    // code.
    QCOMPARE(finished.at(0).at(0).toInt(), static_cast<int>(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QVERIFY(store.committedText("PWord") == QStringLiteral("Fresh1"));
    QCOMPARE(store.committedText("UName"), QStringLiteral("Ann"));
}

void ChangeUserProfileTest::nameChangeStoresOnlyTheName_data() {
    QTest::addColumn<QString>("typed"); // replaces the selected name; '\b' is Backspace
    QTest::addColumn<QString>("name");

    QTest::newRow("new name") << "Bob"
                              << "Bob";
    // The name is selected when the dialog opens, so one Backspace deletes all of it. An empty
    // name is a valid change and is stored as such.
    QTest::newRow("empty name") << "\b"
                                << "";
    // Blanks at both ends and characters with a meaning in INI text must reach the store and the
    // signal unaltered.
    QTest::newRow("blanks and signs") << " B \"o\" = [b]; "
                                      << " B \"o\" = [b]; ";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Zoë 😀") << QString::fromUtf8("Zoë 😀");
}

void ChangeUserProfileTest::nameChangeStoresOnlyTheName() {
    QFETCH(QString, typed);
    QFETCH(QString, name);

    OpenStore store(storeWith("Ann", "Secret1"));
    QVERIFY(store.isOpen());
    ChangeUserProfile dialog(store.session(), store.messages());
    const ProfileDialog ui(dialog);
    QVERIFY(ui.complete());
    QSignalSpy nameChanged(&dialog, &ChangeUserProfile::nameChanged);
    QSignalSpy finished(&dialog, &ChangeUserProfile::finished);
    dialog.show();

    // The dialog opens in name mode with the name selected, so neither a mode click nor a
    // selection is needed before typing.
    typeText(ui.name, typed);
    QTest::mouseClick(ui.change, Qt::LeftButton);

    QCOMPARE(nameChanged.count(), 1);
    QCOMPARE(nameChanged.at(0).at(0).toString(), name);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(store.committedText("UName"), name);
    QVERIFY(store.committedText("PWord") == QStringLiteral("Secret1"));
    // The bystander from storeWith() must survive the commit.
    QCOMPARE(store.committedValue("Web", "SN1"), std::optional<std::string>("Example"));
}

void ChangeUserProfileTest::typedPasswordsAreIgnoredInNameMode() {
    // No PWord in the store: a name change must not create one.
    OpenStore store("[General]\nUName=Ann\n");
    QVERIFY(store.isOpen());
    ChangeUserProfile dialog(store.session(), store.messages());
    const ProfileDialog ui(dialog);
    QVERIFY(ui.complete());
    QSignalSpy nameChanged(&dialog, &ChangeUserProfile::nameChanged);
    dialog.show();

    QTest::mouseClick(ui.passwordMode, Qt::LeftButton);
    // A missing PWord counts as an empty password, so typing a letter and erasing it unlocks the
    // rows, as in the row for an empty stored password.
    typeText(ui.current, QStringLiteral("x\b"));
    QVERIFY(ui.unlocked());
    typeText(ui.newPassword, QStringLiteral("N3w"));
    typeText(ui.confirmation, QStringLiteral("N3w"));
    QTest::mouseClick(ui.nameMode, Qt::LeftButton);
    // Selects the name again so that Bob replaces Ann, whatever selection the two mode switches
    // left behind.
    ui.name->selectAll();
    typeText(ui.name, QStringLiteral("Bob"));
    QTest::mouseClick(ui.change, Qt::LeftButton);

    QCOMPARE(nameChanged.count(), 1);
    QCOMPARE(store.committedText("UName"), QStringLiteral("Bob"));
    // Asks whether the key exists at all; comparing its text with an empty string could not tell a
    // missing password from an empty one.
    QVERIFY(!store.committed("PWord"));
}

// Opens three dialogs in turn over one session, so each later one must start from what the earlier
// ones stored and not from what the session was opened with.
void ChangeUserProfileTest::secondOpeningStartsFromTheFirstChange() {
    OpenStore store(storeWith("Ann", "Secret1"));
    QVERIFY(store.isOpen());

    // First opening: a new name.
    auto first = std::make_unique<ChangeUserProfile>(store.session(), store.messages());
    ProfileDialog ui(*first);
    QVERIFY(ui.complete());
    first->show();
    typeText(ui.name, QStringLiteral("Bob"));
    QTest::mouseClick(ui.change, Qt::LeftButton);
    QVERIFY(!first->isVisible());
    // From here until ui is assigned again its pointers refer to destroyed widgets and must not be
    // used.
    first.reset();

    // Second opening: shows that name and changes the password.
    auto second = std::make_unique<ChangeUserProfile>(store.session(), store.messages());
    ui = ProfileDialog(*second);
    QVERIFY(ui.complete());
    // A new dialog shows Bob, so the first change is visible within the running session, without
    // reopening the store.
    QCOMPARE(ui.name->text(), QStringLiteral("Bob"));
    QCOMPARE(ui.statusBar->currentMessage(), kLoadMessage);
    QVERIFY(ui.nameMode->isChecked());
    second->show();
    QTest::mouseClick(ui.passwordMode, Qt::LeftButton);
    typeText(ui.current, QStringLiteral("Secret1"));
    typeText(ui.newPassword, QStringLiteral("Second2"));
    typeText(ui.confirmation, QStringLiteral("Second2"));
    QTest::mouseClick(ui.change, Qt::LeftButton);
    QVERIFY(!second->isVisible());
    second.reset();

    // Third opening: the old password no longer unlocks, the new one does.
    ChangeUserProfile third(store.session(), store.messages());
    ui = ProfileDialog(third);
    QVERIFY(ui.complete());
    third.show();
    QTest::mouseClick(ui.passwordMode, Qt::LeftButton);
    QVERIFY(ui.current->text().isEmpty());
    typeText(ui.current, QStringLiteral("Secret1"));
    QVERIFY(ui.locked());
    // Without clearing, the box would hold Secret1Second2, which matches neither password.
    ui.current->clear();
    typeText(ui.current, QStringLiteral("Second2"));
    QVERIFY(ui.unlocked());
}

// box names the text box that has the focus when Enter is pressed; passwordMode decides which
// change is prepared first, and so which key must have been stored.
void ChangeUserProfileTest::enterInAnyTextBoxPerformsChange_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("passwordMode");

    QTest::newRow("usrName") << "usrName" << false;
    QTest::newRow("curPass") << "curPass" << true;
    QTest::newRow("newPass") << "newPass" << true;
    QTest::newRow("newPassConfirm") << "newPassConfirm" << true;
}

void ChangeUserProfileTest::enterInAnyTextBoxPerformsChange() {
    QFETCH(QString, box);
    QFETCH(bool, passwordMode);

    OpenStore store(storeWith("Ann", "Secret1"));
    QVERIFY(store.isOpen());
    ChangeUserProfile dialog(store.session(), store.messages());
    const ProfileDialog ui(dialog);
    QVERIFY(ui.complete());
    QSignalSpy finished(&dialog, &ChangeUserProfile::finished);
    dialog.show();
    // Focus is only given to a widget of the active window; without this wait the focus check
    // below could fail by timing alone.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    if (passwordMode) {
        QTest::mouseClick(ui.passwordMode, Qt::LeftButton);
        typeText(ui.current, QStringLiteral("Secret1"));
        typeText(ui.newPassword, QStringLiteral("N3w"));
        typeText(ui.confirmation, QStringLiteral("N3w"));
    } else {
        typeText(ui.name, QStringLiteral("Bob"));
    }
    auto* focused = child<QLineEdit>(&dialog, box.toLatin1().constData());
    QVERIFY(focused);
    focused->setFocus();
    QCOMPARE(QApplication::focusWidget(), focused);
    // Return goes to the text box, not to the button: the dialog has to turn it into Change, and
    // exactly once, as the count of finished shows.
    QTest::keyClick(focused, Qt::Key_Return);

    QCOMPARE(finished.count(), 1);
    QVERIFY(!dialog.isVisible());
    if (passwordMode) {
        QVERIFY(store.committedText("PWord") == QStringLiteral("N3w"));
        QCOMPARE(store.committedText("UName"), QStringLiteral("Ann"));
    } else {
        QCOMPARE(store.committedText("UName"), QStringLiteral("Bob"));
        QVERIFY(store.committedText("PWord") == QStringLiteral("Secret1"));
    }
}

void ChangeUserProfileTest::cancelStoresNothing() {
    OpenStore store(storeWith("Ann", "Secret1"));
    QVERIFY(store.isOpen());
    ChangeUserProfile dialog(store.session(), store.messages());
    const ProfileDialog ui(dialog);
    QVERIFY(ui.complete());
    QSignalSpy nameChanged(&dialog, &ChangeUserProfile::nameChanged);
    QSignalSpy finished(&dialog, &ChangeUserProfile::finished);
    dialog.show();

    // The new name is typed but not confirmed, so there is something that Cancel could store by
    // mistake.
    typeText(ui.name, QStringLiteral("Bob"));
    QTest::mouseClick(ui.cancel, Qt::LeftButton);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), static_cast<int>(QDialog::Rejected));
    QCOMPARE(nameChanged.count(), 0);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(store.committedText("UName"), QStringLiteral("Ann"));
}

void ChangeUserProfileTest::failedSaveKeepsTheDialogOpenAndSaysSo() {
    OpenStore store(storeWith("Ann", "Secret1"));
    QVERIFY(store.isOpen());
    // Taken before the dialog exists, as the reference for both the working copy and the store at
    // the end.
    const std::string before = store.storeContent();
    ChangeUserProfile dialog(store.session(), store.messages());
    const ProfileDialog ui(dialog);
    QVERIFY(ui.complete());
    QSignalSpy finished(&dialog, &ChangeUserProfile::finished);
    dialog.show();

    QTest::mouseClick(ui.passwordMode, Qt::LeftButton);
    typeText(ui.current, QStringLiteral("Secret1"));
    typeText(ui.newPassword, QStringLiteral("N3w"));
    typeText(ui.confirmation, QStringLiteral("N3w"));
    // Commits are broken only now, after the rows are unlocked and filled, so the press of Change
    // is the first step that can fail.
    store.breakCommits();
    QTest::mouseClick(ui.change, Qt::LeftButton);

    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.isVisible());
    // Compares the whole list: exactly one message, so a failure must not be reported twice.
    QCOMPARE(store.messages().texts(),
             QStringList{QStringLiteral("The change could not be saved.")});
    QCOMPARE(store.messages().all().first().title, QStringLiteral("Error"));
    // The failed change must also be gone from the working copy; left there, it could reach the
    // store with a later save.
    QVERIFY(store.workingCopy() == before);

    // Cancel, the encryptor back, the program ended: the store never gets the new password.
    QTest::mouseClick(ui.cancel, Qt::LeftButton);
    // The failed Change did not finish the dialog, so this single emission comes from Cancel.
    QCOMPARE(finished.count(), 1);
    store.restoreCommits();
    // Commits work again at this point, so a change still waiting in the session could be saved by
    // close(); the comparison below shows that none was.
    QVERIFY(store.session().close());
    QVERIFY(store.storeContent() == before);
}

QTEST_MAIN(ChangeUserProfileTest)
#include "tst_changeuserprofile.moc"
