// The first-run form: its input checks, what it stores and commits, and a failed save.
#include "identity/NwUser.h"
#include "support/OpenStore.h"
#include "support/WidgetDriving.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using tessarind::identity::NwUser;
using tessarind::testing::child;
using tessarind::testing::OpenStore;
using tessarind::testing::typeText;

namespace {

// A store that already holds a user and a web-site record.
constexpr std::string_view kStoreWithRecords =
    "[General]\nUName=Old name\nPWord=Old password\n[Web]\nNumber=1\nSN1=Example\n";

// Looks up the form's controls once, by object name, so that the tests can use them as fields. The
// pointers do not own anything: the controls belong to the form, which must outlive this object.
struct NwUserForm {
    explicit NwUserForm(const QWidget& form)
        : name(child<QLineEdit>(&form, "UName")), password(child<QLineEdit>(&form, "PWord")),
          confirm(child<QLineEdit>(&form, "ConPass")), ok(child<QPushButton>(&form, "cmdOK")),
          exit(child<QPushButton>(&form, "cmdExit")),
          statusBar(child<QStatusBar>(&form, "StatusBar")) {}
    // False when a single lookup gave null. The tests check it before they touch a field, because
    // the fields are used without further checks.
    bool complete() const { return name && password && confirm && ok && exit && statusBar; }

    QLineEdit* name;
    QLineEdit* password;
    QLineEdit* confirm;
    QPushButton* ok;
    QPushButton* exit;
    QStatusBar* statusBar;
};

} // namespace

// Each test opens a store of its own and builds the form on that store's session and message list.
// Most checks read what was committed, not just what the form shows, since a value may reach the
// working copy without being saved.
class NwUserTest : public QObject {
    Q_OBJECT

private slots:
    void okChecksThePasswordsThenStores_data();
    void okChecksThePasswordsThenStores();
    void newProfileReplacesTheOldAndKeepsRecords();
    void enterInAnyBoxPressesOk_data();
    void enterInAnyBoxPressesOk();
    void failedSaveKeepsTheFormOpenAndSaysSo();
    void exitStoresNothing();
    void statusBarLiesInsideTheClientArea();
};

// The message column is the status bar's text after OK. The stored column stands for three things
// at once: the values are committed, userCreated is sent and the form closes.
void NwUserTest::okChecksThePasswordsThenStores_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");

    const QString noPassword = QStringLiteral("Please enter a password");
    const QString mismatch = QStringLiteral("The passwords do not match");
    const QString done = QStringLiteral("Done");
    QTest::newRow("nothing typed") << ""
                                   << ""
                                   << "" << noPassword << false;
    QTest::newRow("only a name") << "Ann"
                                 << ""
                                 << "" << noPassword << false;
    // The confirmation differs from the empty password, yet the message asks for a password: the
    // check for an empty password comes before the comparison.
    QTest::newRow("only a confirmation") << "Ann"
                                         << ""
                                         << "s3cret" << noPassword << false;
    // An empty confirmation has no message of its own and counts as a mismatch.
    QTest::newRow("empty confirmation") << "Ann"
                                        << "s3cret"
                                        << "" << mismatch << false;
    QTest::newRow("different confirmation") << "Ann"
                                            << "s3cret"
                                            << "s3cr3t" << mismatch << false;
    QTest::newRow("letter case differs") << "Ann"
                                         << "S3cret"
                                         << "s3cret" << mismatch << false;
    QTest::newRow("trailing blank") << "Ann"
                                    << "s3cret"
                                    << "s3cret " << mismatch << false;
    QTest::newRow("matching") << "Ann"
                              << "s3cret"
                              << "s3cret" << done << true;
    // Only the password is required, so an empty name is stored as it is.
    QTest::newRow("empty name") << ""
                                << "s3cret"
                                << "s3cret" << done << true;
    // Quotes, equals signs, brackets, semicolons and outer blanks could be mistaken for the syntax
    // of the store's text. They must come back unchanged, with no blank trimmed.
    QTest::newRow("blanks and signs") << " Ann \"A\" = [x]; "
                                      << " p=w; [q] "
                                      << " p=w; [q] " << done << true;
    // The euro sign lies outside Latin-1, so this row fails if the text passes through that
    // encoding on its way to the store or back.
    QTest::newRow("non-ASCII") << QString::fromUtf8("Zoë Ångström")
                               << QString::fromUtf8("pässwörd€") << QString::fromUtf8("pässwörd€")
                               << done << true;
}

void NwUserTest::okChecksThePasswordsThenStores() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    QFETCH(bool, stored);

    // Declared before the form so that it is destroyed after it; the form is built on this
    // object's session and messages.
    OpenStore store;
    QVERIFY(store.isOpen());
    NwUser form(store.session(), store.messages());
    const NwUserForm ui(form);
    QVERIFY(ui.complete());
    QSignalSpy created(&form, &NwUser::userCreated);
    form.show();

    typeText(ui.name, name);
    typeText(ui.password, password);
    typeText(ui.confirm, confirmation);
    QTest::mouseClick(ui.ok, Qt::LeftButton);

    // The form is only hidden after a successful OK, not destroyed, so its status bar can still be
    // read.
    QCOMPARE(ui.statusBar->currentMessage(), message);
    QCOMPARE(created.count(), stored ? 1 : 0);
    QCOMPARE(form.isVisible(), !stored);
    if (stored) {
        // The first index picks the emission and the second its argument: userCreated carries the
        // name.
        QCOMPARE(created.at(0).at(0).toString(), name);
        QCOMPARE(store.committedText("UName"), name);
        // On failure QVERIFY prints only the expression, where QCOMPARE would print both values.
        // The password checks below use the same form.
        QVERIFY(store.committedText("PWord") == password);
    } else {
        // The form stays as it was and nothing reaches the store.
        QCOMPARE(ui.name->text(), name);
        QVERIFY(ui.password->text() == password);
        QVERIFY(ui.confirm->text() == confirmation);
        QVERIFY(!store.committed("UName"));
        QVERIFY(!store.committed("PWord"));
    }
}

void NwUserTest::newProfileReplacesTheOldAndKeepsRecords() {
    // This store starts with a user and a web record, so OK has two keys to overwrite and a
    // section to leave alone.
    OpenStore store(kStoreWithRecords);
    QVERIFY(store.isOpen());
    NwUser form(store.session(), store.messages());
    const NwUserForm ui(form);
    QVERIFY(ui.complete());
    form.show();

    typeText(ui.name, "Ann");
    typeText(ui.password, "new one");
    typeText(ui.confirm, "new one");
    QTest::mouseClick(ui.ok, Qt::LeftButton);

    QCOMPARE(store.committedText("UName"), QStringLiteral("Ann"));
    QVERIFY(store.committedText("PWord") == QStringLiteral("new one"));
    QCOMPARE(store.committedValue("Web", "SN1"), std::optional<std::string>("Example"));
}

// The column holds the object name of the box that gets the Enter key.
void NwUserTest::enterInAnyBoxPressesOk_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("name") << "UName";
    QTest::newRow("password") << "PWord";
    QTest::newRow("confirmation") << "ConPass";
}

void NwUserTest::enterInAnyBoxPressesOk() {
    QFETCH(QString, box);

    OpenStore store;
    QVERIFY(store.isOpen());
    NwUser form(store.session(), store.messages());
    const NwUserForm ui(form);
    QVERIFY(ui.complete());
    QSignalSpy created(&form, &NwUser::userCreated);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    typeText(ui.name, "Ann");
    typeText(ui.password, "pw");
    typeText(ui.confirm, "pw");
    // The temporary byte array lives until the end of this statement, which is long enough for the
    // lookup. The pointer must not be kept beyond it.
    auto* focused = child<QLineEdit>(&form, box.toLatin1().constData());
    QVERIFY(focused);
    // The boxes are filled first and the focus is moved afterwards, so that Enter comes from the
    // row's box whichever one was typed in last.
    focused->setFocus();
    // A widget has the focus only while its window is active, which is why the test waits for that
    // after show().
    QVERIFY(focused->hasFocus());
    QTest::keyClick(focused, Qt::Key_Return);

    QCOMPARE(created.count(), 1);
    QCOMPARE(store.committedText("UName"), QStringLiteral("Ann"));
}

void NwUserTest::failedSaveKeepsTheFormOpenAndSaysSo() {
    OpenStore store;
    QVERIFY(store.isOpen());
    NwUser form(store.session(), store.messages());
    const NwUserForm ui(form);
    QVERIFY(ui.complete());
    QSignalSpy created(&form, &NwUser::userCreated);
    form.show();

    typeText(ui.name, "Ann");
    typeText(ui.password, "pw");
    typeText(ui.confirm, "pw");
    // The store is broken only now, after the form has opened and been filled in, so that the
    // failure falls on the commit made by OK.
    store.breakCommits();
    QTest::mouseClick(ui.ok, Qt::LeftButton);

    QCOMPARE(created.count(), 0);
    QVERIFY(form.isVisible());
    QVERIFY(ui.statusBar->currentMessage() != QStringLiteral("Done"));
    // Comparing the whole list also checks that the failure is reported once and that nothing else
    // is.
    QCOMPARE(store.messages().texts(),
             QStringList{QStringLiteral("The change could not be saved.")});
    QCOMPARE(store.messages().all().first().title, QStringLiteral("Error"));
    // Nothing of the failed save is left to be committed later.
    QVERIFY(store.workingCopy() == store.storeContent());

    // The form works again once the encryptor is back, and OK succeeds.
    store.restoreCommits();
    // Nothing is typed again: this click can succeed only if the boxes kept their text through the
    // failed save.
    QTest::mouseClick(ui.ok, Qt::LeftButton);

    // The spy has counted since before the first click, so one means none for the failed save and
    // one for this one.
    QCOMPARE(created.count(), 1);
    QCOMPARE(store.committedText("UName"), QStringLiteral("Ann"));
}

void NwUserTest::exitStoresNothing() {
    OpenStore store;
    QVERIFY(store.isOpen());
    NwUser form(store.session(), store.messages());
    const NwUserForm ui(form);
    QVERIFY(ui.complete());
    QSignalSpy created(&form, &NwUser::userCreated);
    QSignalSpy exitRequested(&form, &NwUser::exitRequested);
    form.show();

    // The input is complete and valid, so OK would have stored it. An empty store afterwards is
    // therefore the result of leaving by Exit.
    typeText(ui.name, "Ann");
    typeText(ui.password, "pw");
    typeText(ui.confirm, "pw");
    QTest::mouseClick(ui.exit, Qt::LeftButton);

    QCOMPARE(exitRequested.count(), 1);
    QCOMPARE(created.count(), 0);
    QVERIFY(!form.isVisible());
    QVERIFY(!store.committed("UName"));
    QVERIFY(!store.committed("PWord"));
}

void NwUserTest::statusBarLiesInsideTheClientArea() {
    OpenStore store;
    QVERIFY(store.isOpen());
    NwUser form(store.session(), store.messages());
    const NwUserForm ui(form);
    QVERIFY(ui.complete());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // 3480 x 1800 twips at 15 twips a pixel, the status bar along its bottom edge.
    QCOMPARE(form.size(), QSize(232, 120));
    // QRect::bottom() is top + height - 1, the last row inside the rectangle: 119 in a form 120
    // pixels high.
    QCOMPARE(ui.statusBar->geometry().bottom(), form.height() - 1);
    QCOMPARE(ui.statusBar->width(), form.width());
    QVERIFY(ui.statusBar->isVisible());
    // The buttons reach into the bar's strip and stay on top of it: a click there reaches
    // them.
    QVERIFY(ui.statusBar->geometry().top() < ui.ok->geometry().bottom());
    // childAt() gives the topmost visible child at a point. The point lies 2 pixels in from the
    // button's left edge and 1 above its last row, in the strip that bar and button share, so the
    // bar would be returned if it were stacked above.
    QCOMPARE(form.childAt(ui.ok->geometry().bottomLeft() + QPoint(2, -1)), ui.ok);
    QCOMPARE(form.childAt(ui.exit->geometry().bottomLeft() + QPoint(2, -1)), ui.exit);
    // Each message is shown whole beside them, at the desktop's font, under no button.
    auto* text = tessarind::testing::child<QLabel>(&form, "StatusText");
    QVERIFY(text != nullptr);
    // geometry() is relative to the parent widget, so these comparisons hold only while the label
    // and the buttons have the same parent.
    QVERIFY(!text->geometry().intersects(ui.ok->geometry()));
    QVERIFY(!text->geometry().intersects(ui.exit->geometry()));
    QVERIFY(form.rect().contains(text->geometry()));
    for (const QString& message : {QStringLiteral("Please enter a password"),
                                   QStringLiteral("The passwords do not match")}) {
        // The message is set on the bar directly, without OK, so the label must follow the bar and
        // not the form's checks.
        ui.statusBar->showMessage(message);
        QCOMPARE(text->text(), message);
        // heightForWidth() gives the height the wrapped text needs at the label's present width;
        // more than the label has would cut off a line.
        QVERIFY2(text->heightForWidth(text->width()) <= text->height(), qPrintable(message));
        // Lines break between words, so a word wider than the label would be cut even where the
        // height is enough. Each one is measured alone.
        for (const QString& word : message.split(QLatin1Char(' ')))
            QVERIFY2(text->fontMetrics().horizontalAdvance(word) <= text->width(),
                     qPrintable(word));
    }
}

QTEST_MAIN(NwUserTest)
#include "tst_nwuser.moc"
