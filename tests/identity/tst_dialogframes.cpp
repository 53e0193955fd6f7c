// What the three identity dialogs share: they are left only through their own buttons,
// passwords show as "*", every text box holds only what the store gives back, and the
// tab order runs as laid out.
#include "identity/ChangeUserProfile.h"
#include "identity/Identify.h"
#include "identity/NwUser.h"
#include "support/OpenStore.h"
#include "support/WidgetDriving.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using tessarind::identity::ChangeUserProfile;
using tessarind::identity::Identify;
using tessarind::identity::NwUser;
using tessarind::testing::child;
using tessarind::testing::OpenStore;
using tessarind::testing::typeText;

// Runs the same checks over the three identity dialogs, with rows that name the dialog and often
// one of its boxes or buttons. For each row a fresh store is opened, makeDialog() builds the named
// dialog, and the test finds the widget by object name and drives it with keys. The dialogs built
// on the store use its session and messages, so it must outlive them: they are locals of the test,
// gone before cleanup() drops the store.
class DialogFramesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void leftOnlyThroughItsButtons_data();
    void leftOnlyThroughItsButtons();
    void passwordBoxesShowAsterisks_data();
    void passwordBoxesShowAsterisks();
    void textBoxesHoldOnlyStorableText_data();
    void textBoxesHoldOnlyStorableText();
    void tabOrderFollowsTheLayout_data();
    void tabOrderFollowsTheLayout();
    void enterOnAFocusedLeaveButtonPressesIt_data();
    void enterOnAFocusedLeaveButtonPressesIt();

private:
    // A new dialog of the given kind in which `box` takes typing.
    std::unique_ptr<QDialog> makeDialog(const QString& kind, const QString& box = {});
    static void addRowsForEveryDialog();

    std::unique_ptr<OpenStore> store_;
};

// Qt Test calls this before every row and cleanup() after it, so nothing one row does to the store
// is seen by the next.
void DialogFramesTest::init() {
    store_ = std::make_unique<OpenStore>("[General]\nUName=Ann\nPWord=pw\n");
    QVERIFY(store_->isOpen());
}

void DialogFramesTest::cleanup() {
    store_.reset();
}

// Any kind other than the first two yields the profile dialog. The box matters only there: usrName
// keeps the name mode it opens in, while any other value, the empty default included, switches to
// password mode.
std::unique_ptr<QDialog> DialogFramesTest::makeDialog(const QString& kind, const QString& box) {
    if (kind == QLatin1String("NwUser"))
        return std::make_unique<NwUser>(store_->session(), store_->messages());
    // This dialog gets name and password as plain values and no store; they repeat what init()
    // writes.
    if (kind == QLatin1String("Identify"))
        return std::make_unique<Identify>(QStringLiteral("Ann"), QStringLiteral("pw"));
    auto dialog = std::make_unique<ChangeUserProfile>(store_->session(), store_->messages());
    if (box == QLatin1String("usrName"))
        return dialog;
    // Password mode, unlocked, so that every password box takes typing.
    auto* passwordMode = child<QRadioButton>(dialog.get(), "Option2");
    auto* current = child<QLineEdit>(dialog.get(), "curPass");
    if (passwordMode && current) {
        passwordMode->setChecked(true);
        // The same password that init() stores, so it unlocks the new-password rows. It also
        // leaves text in curPass, which tests clear before they type.
        current->setText(QStringLiteral("pw"));
    }
    return dialog;
}

void DialogFramesTest::addRowsForEveryDialog() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("NwUser") << "NwUser";
    QTest::newRow("Identify") << "Identify";
    QTest::newRow("ChangeUserProfile") << "ChangeUserProfile";
}

void DialogFramesTest::leftOnlyThroughItsButtons_data() {
    addRowsForEveryDialog();
}

void DialogFramesTest::leftOnlyThroughItsButtons() {
    QFETCH(QString, kind);

    const std::unique_ptr<QDialog> dialog = makeDialog(kind);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    // A title bar without control menu, close, minimise or maximise buttons.
    const Qt::WindowFlags flags = dialog->windowFlags();
    // With CustomizeWindowHint Qt leaves out its default title bar decorations, so only the hints
    // asked for by name apply, and the checks below can be exact.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    // A fixed border.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());

    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    // Escape is sent twice because the two take different ways: the first starts at the focused
    // child, which may use it up, the second reaches the dialog directly.
    QTest::keyClick(focused, Qt::Key_Escape);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());

    // A close request, as the window manager sends one for Alt+F4.
    QVERIFY(!dialog->close());
    QVERIFY(dialog->isVisible());
    QCOMPARE(finished.count(), 0);
}

// The boxes for names are listed as well, with masked false, so that masking every box would fail
// too.
void DialogFramesTest::passwordBoxesShowAsterisks_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("masked");

    QTest::newRow("NwUser UName") << "NwUser"
                                  << "UName" << false;
    QTest::newRow("NwUser PWord") << "NwUser"
                                  << "PWord" << true;
    QTest::newRow("NwUser ConPass") << "NwUser"
                                    << "ConPass" << true;
    QTest::newRow("Identify PWord") << "Identify"
                                    << "PWord" << true;
    QTest::newRow("profile usrName") << "ChangeUserProfile"
                                     << "usrName" << false;
    QTest::newRow("profile curPass") << "ChangeUserProfile"
                                     << "curPass" << true;
    QTest::newRow("profile newPass") << "ChangeUserProfile"
                                     << "newPass" << true;
    QTest::newRow("profile newPassConfirm") << "ChangeUserProfile"
                                            << "newPassConfirm" << true;
}

void DialogFramesTest::passwordBoxesShowAsterisks() {
    QFETCH(QString, kind);
    QFETCH(QString, box);
    QFETCH(bool, masked);

    const std::unique_ptr<QDialog> dialog = makeDialog(kind, box);
    dialog->show();
    auto* edit = child<QLineEdit>(dialog.get(), box.toLatin1().constData());
    QVERIFY(edit);
    // Some boxes start filled, usrName with Ann and curPass with the password from makeDialog(),
    // which would spoil the comparison.
    edit->clear();

    // Five characters, each one UTF-16 unit, so a masked box must show five asterisks; case, blank
    // and umlaut must be kept in its text.
    const QString typed = QString::fromUtf8("aB 1ä");
    typeText(edit, typed);
    QVERIFY(edit->text() == typed);
    QCOMPARE(edit->displayText(), masked ? QStringLiteral("*****") : typed);
}

void DialogFramesTest::textBoxesHoldOnlyStorableText_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");

    QTest::newRow("NwUser UName") << "NwUser"
                                  << "UName";
    QTest::newRow("NwUser PWord") << "NwUser"
                                  << "PWord";
    QTest::newRow("NwUser ConPass") << "NwUser"
                                    << "ConPass";
    QTest::newRow("Identify PWord") << "Identify"
                                    << "PWord";
    QTest::newRow("profile usrName") << "ChangeUserProfile"
                                     << "usrName";
    QTest::newRow("profile curPass") << "ChangeUserProfile"
                                     << "curPass";
    QTest::newRow("profile newPass") << "ChangeUserProfile"
                                     << "newPass";
    QTest::newRow("profile newPassConfirm") << "ChangeUserProfile"
                                            << "newPassConfirm";
}

// A paste of more than 255 characters, with a line break in it: the box keeps the first 255
// characters of one line, as the store gives them back.
void DialogFramesTest::textBoxesHoldOnlyStorableText() {
    QFETCH(QString, kind);
    QFETCH(QString, box);

    const std::unique_ptr<QDialog> dialog = makeDialog(kind, box);
    auto* edit = child<QLineEdit>(dialog.get(), box.toLatin1().constData());
    QVERIFY(edit);
    edit->clear();

    // Without the line break the paste is 2 + 300 = 302 characters. The cursor stands behind it,
    // so the last 47 go and 253 of the x remain: 2 + 253 = 255.
    edit->insert(QStringLiteral("a\r\nb") + QString(300, u'x'));
    QCOMPARE(edit->text(), QStringLiteral("ab") + QString(253, u'x'));

    // Full: one more typed character is refused.
    QTest::keyClick(edit, 'y');
    QCOMPARE(edit->text().size(), 255);
    // The length alone would also fit if y had pushed out an x, so its absence is checked
    // separately.
    QVERIFY(!edit->text().contains(u'y'));
}

void DialogFramesTest::tabOrderFollowsTheLayout_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("NwUser") << "NwUser"
                            << QStringList{"UName", "PWord", "ConPass", "cmdOK", "cmdExit"};
    // UName comes after the buttons here, though it is the first stop in NwUser.
    QTest::newRow("Identify") << "Identify" << QStringList{"PWord", "cmdOK", "cmdExit", "UName"};
    QTest::newRow("ChangeUserProfile")
        << "ChangeUserProfile"
        << QStringList{"Option1", "Option2",        "usrName",   "curPass",
                       "newPass", "newPassConfirm", "cmdChange", "cmdCancel"};
}

void DialogFramesTest::tabOrderFollowsTheLayout() {
    QFETCH(QString, kind);
    QFETCH(QStringList, order);

    const std::unique_ptr<QDialog> dialog = makeDialog(kind);
    QStringList chain;
    // The focus chain is a ring through all widgets of the window, so the walk starts behind the
    // dialog and ends on coming back to it.
    for (QWidget* widget = dialog->nextInFocusChain(); widget != dialog.get();
         widget = widget->nextInFocusChain()) {
        // Leaves out labels, frames and other widgets that Tab does not stop at. Only the focus
        // policy is asked, so disabled boxes still count and the order does not depend on the
        // mode.
        if (widget->focusPolicy() & Qt::TabFocus)
            chain.append(widget->objectName());
    }
    QCOMPARE(chain, order);
}

// Makes a main() that creates the application object and runs the slots. The moc output is
// included below it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(DialogFramesTest)
#include "tst_dialogframes.moc"

void DialogFramesTest::enterOnAFocusedLeaveButtonPressesIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button");
    QTest::newRow("NwUser Exit") << "NwUser"
                                 << "cmdExit";
    QTest::newRow("Identify Exit") << "Identify"
                                   << "cmdExit";
    QTest::newRow("profile Cancel") << "ChangeUserProfile"
                                    << "cmdCancel";
}

// Enter on the focused Exit or Cancel button leaves the dialog through that button: it never
// stores anything in its place.
void DialogFramesTest::enterOnAFocusedLeaveButtonPressesIt() {
    QFETCH(QString, kind);
    QFETCH(QString, button);

    // usrName keeps the profile dialog in name mode; the other two dialogs ignore the argument.
    const std::unique_ptr<QDialog> dialog = makeDialog(kind, QStringLiteral("usrName"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto* leave = child<QPushButton>(dialog.get(), button.toLatin1().constData());
    QVERIFY(leave);
    // The spy sits on the leave button itself, so an Enter that went to the dialog's default
    // button instead would leave the count at 0.
    QSignalSpy clicked(leave, &QPushButton::clicked);
    const QString storedName = store_->committedText("UName");

    leave->setFocus();
    QTest::keyClick(leave, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(store_->committedText("UName"), storedName);
}
