// The login form: OK follows the typed password, and only OK or Exit leaves it.
#include "identity/Identify.h"
#include "support/WidgetDriving.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using tessarind::identity::Identify;
using tessarind::testing::child;
using tessarind::testing::typeText;

// Each test builds its forms anew, finds the controls by object name and drives them with
// simulated keys and clicks. It then reads OK's state, the form's visibility and the signals sent.
// Qt Test pairs the slot ending in _data with the slot of the same name and runs that test once
// per row.
class IdentifyTest : public QObject {
    Q_OBJECT

private slots:
    void okFollowsTheTypedPassword_data();
    void okFollowsTheTypedPassword();
    void okEnablesOnlyAtTheLastCharacter();
    void opensWithTheNameShownAndThePasswordFocused();
    void okAndExitCloseTheForm();
};

// A row holds the password the form is built with, the keys to press and the state OK must end in.
// The second column is a list of keystrokes, not the final text, so a row can pass through wrong
// texts on its way.
void IdentifyTest::okFollowsTheTypedPassword_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed"); // '\b' is Backspace
    QTest::addColumn<bool>("enabled");

    QTest::newRow("right password") << "Secret1"
                                    << "Secret1" << true;
    QTest::newRow("letter case differs") << "Secret1"
                                         << "secret1" << false;
    QTest::newRow("all capitals") << "Secret1"
                                  << "SECRET1" << false;
    QTest::newRow("prefix") << "Secret1"
                            << "Secret" << false;
    QTest::newRow("one character more") << "Secret1"
                                        << "Secret12" << false;
    QTest::newRow("trailing blank") << "Secret1"
                                    << "Secret1 " << false;
    QTest::newRow("leading blank") << "Secret1"
                                   << " Secret1" << false;
    // The box goes from "Sex" back to "Se" and then on to "Secret1", so what counts is the text
    // now in the box, not the keys pressed.
    QTest::newRow("typo corrected") << "Secret1"
                                    << "Sex\bcret1" << true;
    QTest::newRow("right, then last erased") << "Secret1"
                                             << "Secret1\b" << false;
    QTest::newRow("stored with blanks") << " a b "
                                        << " a b " << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("pässwörd€") << QString::fromUtf8("pässwörd€")
                               << true;
    QTest::newRow("non-ASCII, plain letters typed")
        << QString::fromUtf8("pässwörd") << "passwort" << false;
    // With an empty stored password an untouched box leaves OK disabled, although the two texts
    // are equal. The next row types x and erases it: the box is empty again, but OK is now
    // enabled.
    QTest::newRow("empty stored, nothing typed") << ""
                                                 << "" << false;
    QTest::newRow("empty stored, typed and erased") << ""
                                                    << "x\b" << true;
    QTest::newRow("empty stored, one character") << ""
                                                 << "x" << false;
}

// Enter, with the focus in the password box, logs in exactly when OK is enabled.
void IdentifyTest::okFollowsTheTypedPassword() {
    // QFETCH finds a column by name and type, so these must match the addColumn calls.
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, enabled);

    Identify form(QStringLiteral("Ann"), stored);
    auto* password = child<QLineEdit>(&form, "PWord");
    auto* ok = child<QPushButton>(&form, "cmdOK");
    // QVERIFY returns from the test when it fails, so the pointers are not null below this line.
    QVERIFY(password && ok);
    // A spy counts only what is sent after it is made, so it has to exist before the first key.
    QSignalSpy loggedIn(&form, &Identify::loggedIn);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    typeText(password, typed);
    QCOMPARE(ok->isEnabled(), enabled);

    // The key goes to the password box and not to OK, so a login here shows that Enter is passed
    // on to the button.
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(loggedIn.count(), enabled ? 1 : 0);
    QCOMPARE(form.isVisible(), !enabled);
}

void IdentifyTest::okEnablesOnlyAtTheLastCharacter() {
    const QString stored = QStringLiteral("abc");
    Identify form(QStringLiteral("Ann"), stored);
    auto* password = child<QLineEdit>(&form, "PWord");
    auto* ok = child<QPushButton>(&form, "cmdOK");
    QVERIFY(password && ok);
    form.show();

    QList<bool> enabledAfterEachKey;
    // The char form of keyClick turns '\b' into the Backspace key, so the last round removes the d
    // again.
    for (const char key : {'a', 'b', 'c', 'd', '\b'}) {
        QTest::keyClick(password, key);
        enabledAfterEachKey.append(ok->isEnabled());
    }
    // The texts are "a", "ab", "abc", "abcd" and "abc" again, so only the third and fifth enable
    // OK. The parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(enabledAfterEachKey, (QList<bool>{false, false, true, false, true}));
}

void IdentifyTest::opensWithTheNameShownAndThePasswordFocused() {
    Identify form(QStringLiteral("Ann Smith"), QStringLiteral("pw"));
    auto* name = child<QLineEdit>(&form, "UName");
    auto* password = child<QLineEdit>(&form, "PWord");
    auto* ok = child<QPushButton>(&form, "cmdOK");
    QVERIFY(name && password && ok);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(name->text(), QStringLiteral("Ann Smith"));
    // focusWidget() is null while no window of the application is active, hence the wait above.
    QCOMPARE(QApplication::focusWidget(), password);
    QVERIFY(!ok->isEnabled());
    // The name plays no part in the login.
    QVERIFY(name->isReadOnly());
}

void IdentifyTest::okAndExitCloseTheForm() {
    {
        Identify form(QStringLiteral("Ann"), QStringLiteral("pw"));
        auto* password = child<QLineEdit>(&form, "PWord");
        auto* ok = child<QPushButton>(&form, "cmdOK");
        QVERIFY(password && ok);
        QSignalSpy loggedIn(&form, &Identify::loggedIn);
        QSignalSpy exitRequested(&form, &Identify::exitRequested);
        form.show();
        typeText(password, QStringLiteral("pw"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(loggedIn.count(), 1);
        QCOMPARE(exitRequested.count(), 0);
        QVERIFY(!form.isVisible());
    }
    {
        Identify form(QStringLiteral("Ann"), QStringLiteral("pw"));
        auto* password = child<QLineEdit>(&form, "PWord");
        auto* exit = child<QPushButton>(&form, "cmdExit");
        QVERIFY(password && exit);
        QSignalSpy loggedIn(&form, &Identify::loggedIn);
        QSignalSpy exitRequested(&form, &Identify::exitRequested);
        form.show();
        // The right password is typed here too, so OK could be pressed, and Exit must still not
        // log in.
        typeText(password, QStringLiteral("pw"));
        QTest::mouseClick(exit, Qt::LeftButton);
        QCOMPARE(exitRequested.count(), 1);
        QCOMPARE(loggedIn.count(), 0);
        QVERIFY(!form.isVisible());
    }
}

// The macro supplies main() with the application object that widgets need. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(IdentifyTest)
#include "tst_identify.moc"
