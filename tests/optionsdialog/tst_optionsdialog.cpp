// The options dialog over a real store: what it shows, that OK stores all three options
// and commits them, and that Cancel and a failed save leave the store as it was.
#include "optionsdialog/OptionsDialog.h"
#include "records/Options.h"
#include "support/OpenStore.h"
#include "support/WidgetDriving.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <optional>
#include <string>

using tessarind::optionsdialog::OptionsDialog;
using tessarind::records::kMaxClipboardSeconds;
using tessarind::records::kMaxIdleLockMinutes;
using tessarind::testing::child;
using tessarind::testing::OpenStore;

namespace {

// One user with one web entry and no [Options] section, so a dialog over it starts from the
// defaults. The text ends in a newline, which lets a test append its own [Options] section
// straight after it.
const std::string kUser = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN1=Bank\n";

// The dialog's widgets, found by object name: renaming one in the dialog breaks these tests. The
// form holds plain pointers into the dialog, so it must not be used after the dialog is gone.
struct OptionsForm {
    explicit OptionsForm(const QWidget& dialog)
        : clipboardSeconds(child<QSpinBox>(&dialog, "spnClipboardSeconds")),
          idleLockMinutes(child<QSpinBox>(&dialog, "spnIdleLockMinutes")),
          lockWithSession(child<QCheckBox>(&dialog, "chkLockWithSession")),
          ok(child<QPushButton>(&dialog, "cmdOK")),
          cancel(child<QPushButton>(&dialog, "cmdCancel")) {}

    bool complete() const {
        return clipboardSeconds && idleLockMinutes && lockWithSession && ok && cancel;
    }

    QSpinBox* clipboardSeconds;
    QSpinBox* idleLockMinutes;
    QCheckBox* lockWithSession;
    QPushButton* ok;
    QPushButton* cancel;
};

// Replaces the spin box's text by `typed`, key by key, as a user does.
void typeInto(QSpinBox* box, const QString& typed) {
    box->setFocus();
    box->selectAll();
    // With the whole text selected, Delete empties the box, including a word such as "Never", so
    // the typed digits make up the whole value: 45 typed over a shown 10 gives 45.
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, typed);
}

} // namespace

// Qt Test calls a slot once for each row that its _data twin adds, and a slot without a twin once.
// Each test opens its own store and dialog, so no row depends on what an earlier one saved.
class TestOptionsDialog : public QObject {
    Q_OBJECT
private slots:
    void showsTheStoredOptionsOrTheDefaults_data();
    void showsTheStoredOptionsOrTheDefaults();
    void okStoresAndCommitsTheOptions_data();
    void okStoresAndCommitsTheOptions();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void failedSaveKeepsTheDialogOpenAndSaysSo();
    void autoTypeSequenceAndShortcut_data();
    void autoTypeSequenceAndShortcut();
    void defaultSequenceShowsWhole_data();
    void defaultSequenceShowsWhole();
};

void TestOptionsDialog::showsTheStoredOptionsOrTheDefaults_data() {
    QTest::addColumn<QString>("options"); // the store's [Options] section, if any
    QTest::addColumn<QString>("clipboardText");
    QTest::addColumn<QString>("idleText");
    QTest::addColumn<bool>("lockWithSession");

    QTest::newRow("no section: the defaults") << QString() << "10"
                                              << "Off" << true;
    QTest::newRow("stored") << "ClipboardSeconds=45\nIdleLockMinutes=15\nLockWithSession=0\n"
                            << "45"
                            << "15" << false;
    QTest::newRow("zeros: never and off") << "ClipboardSeconds=0\nIdleLockMinutes=0\n"
                                          << "Never"
                                          << "Off" << true;
    // "ten" is no number, 1441 is one past the 1440 that the next row accepts, and "yes" is
    // neither 0 nor 1, so the dialog shows 10, Off and a checked box.
    QTest::newRow("malformed and beyond the most: the defaults")
        << "ClipboardSeconds=ten\nIdleLockMinutes=1441\nLockWithSession=yes\n"
        << "10"
        << "Off" << true;
    QTest::newRow("the most") << "ClipboardSeconds=3600\nIdleLockMinutes=1440\n"
                              << "3600"
                              << "1440" << true;
}

// What the user sees, in the boxes' own text: 0 reads as "Never" and "Off".
void TestOptionsDialog::showsTheStoredOptionsOrTheDefaults() {
    QFETCH(QString, options);
    QFETCH(QString, clipboardText);
    QFETCH(QString, idleText);
    QFETCH(bool, lockWithSession);

    OpenStore store(kUser + (options.isNull() ? "" : "[Options]\n" + options.toStdString()));
    QVERIFY(store.isOpen());
    OptionsDialog dialog(store.session(), store.messages());
    const OptionsForm form(dialog);
    QVERIFY(form.complete());
    QCOMPARE(dialog.objectName(), QStringLiteral("OptionsDialog"));
    // text() includes any prefix or suffix, so these comparisons would also fail if a box gained a
    // unit after its number.
    QCOMPARE(form.clipboardSeconds->text(), clipboardText);
    QCOMPARE(form.idleLockMinutes->text(), idleText);
    QCOMPARE(form.lockWithSession->isChecked(), lockWithSession);
}

void TestOptionsDialog::okStoresAndCommitsTheOptions_data() {
    QTest::addColumn<QString>("typedSeconds");
    QTest::addColumn<QString>("typedMinutes");
    QTest::addColumn<bool>("clickSession");
    QTest::addColumn<bool>("byEnter"); // OK by Enter in the minutes box, else by a click
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("session");

    QTest::newRow("all three changed") << "45"
                                       << "15" << true << false << 45 << 15 << false;
    QTest::newRow("never and off") << "0"
                                   << "0" << false << false << 0 << 0 << true;
    QTest::newRow("the most") << QString::number(kMaxClipboardSeconds)
                              << QString::number(kMaxIdleLockMinutes) << false << false
                              << kMaxClipboardSeconds << kMaxIdleLockMinutes << true;
    // A digit that would take the value past the most is refused as it is typed.
    QTest::newRow("typed past the most") << "99999"
                                         << "99999" << false << false << 999 << 999 << true;
    // Enter goes to the minutes box with the text just typed, so this row shows that OK takes the
    // 5 although the focus never left the box.
    QTest::newRow("Enter while typing") << "30"
                                        << "5" << false << true << 30 << 5 << true;
}

// OK stores the three keys as one change and commits them; what it stores reads back as
// what the dialog showed.
void TestOptionsDialog::okStoresAndCommitsTheOptions() {
    QFETCH(QString, typedSeconds);
    QFETCH(QString, typedMinutes);
    QFETCH(bool, clickSession);
    QFETCH(bool, byEnter);
    QFETCH(int, seconds);
    QFETCH(int, minutes);
    QFETCH(bool, session);

    OpenStore store(kUser);
    QVERIFY(store.isOpen());
    OptionsDialog dialog(store.session(), store.messages());
    const OptionsForm form(dialog);
    QVERIFY(form.complete());
    // The spy counts only signals sent after it is made, so it must exist before OK is pressed.
    // finished carries the dialog's result code, read below as its first argument.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // With 99999 the third 9 gives 999; a fourth would give 9999, past both 3600 and 1440, so it
    // is refused and the box stays at 999.
    typeInto(form.clipboardSeconds, typedSeconds);
    typeInto(form.idleLockMinutes, typedMinutes);
    if (clickSession)
        QTest::mouseClick(form.lockWithSession, Qt::LeftButton);
    if (byEnter)
        QTest::keyClick(form.idleLockMinutes, Qt::Key_Return);
    else
        QTest::mouseClick(form.ok, Qt::LeftButton);

    // The test events are delivered directly, so OK has run to its end by now and no wait is
    // needed. Exactly one signal also rules out Enter closing the dialog twice.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QVERIFY(store.messages().all().isEmpty());
    // Committed: the store itself holds the keys, not only the working copy.
    QCOMPARE(store.committedValue("Options", "ClipboardSeconds"), std::to_string(seconds));
    QCOMPARE(store.committedValue("Options", "IdleLockMinutes"), std::to_string(minutes));
    QCOMPARE(store.committedValue("Options", "LockWithSession"),
             std::optional<std::string>(session ? "1" : "0"));
    QCOMPARE(store.committedValue("General", "UName"), std::optional<std::string>("Ann"));
    // The checks above read the committed store; this one goes through readOptions over the
    // session's working copy, so a typed 45 must be "45" there and 45 here.
    const tessarind::records::Options read =
        tessarind::records::readOptions(store.session().profile());
    QCOMPARE(read.clipboardSeconds, seconds);
    QCOMPARE(read.idleLockMinutes, minutes);
    QCOMPARE(read.lockWithSession, session);
}

void TestOptionsDialog::cancelChangesNothing_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel") << false;
    // As in any settings window, typed into the box that has the keyboard.
    QTest::newRow("Escape") << true;
}

void TestOptionsDialog::cancelChangesNothing() {
    QFETCH(bool, byEscape);
    OpenStore store(kUser + "[Options]\nClipboardSeconds=20\n");
    QVERIFY(store.isOpen());
    // Both texts are taken before the dialog exists, so a change made by merely opening it would
    // be caught as well.
    const std::string storeBefore = store.storeContent();
    const std::string workingBefore = store.workingCopy();
    OptionsDialog dialog(store.session(), store.messages());
    const OptionsForm form(dialog);
    QVERIFY(form.complete());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();

    typeInto(form.idleLockMinutes, QStringLiteral("7"));
    QTest::mouseClick(form.lockWithSession, Qt::LeftButton);
    // Typed last, so that the seconds box has the focus when Escape is sent to it. By now all
    // three options differ from what the dialog showed at first.
    typeInto(form.clipboardSeconds, QStringLiteral("5"));
    if (byEscape)
        QTest::keyClick(form.clipboardSeconds, Qt::Key_Escape);
    else
        QTest::mouseClick(form.cancel, Qt::LeftButton);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QVERIFY(store.workingCopy() == workingBefore);
    QVERIFY(store.storeContent() == storeBefore);
}

void TestOptionsDialog::failedSaveKeepsTheDialogOpenAndSaysSo() {
    OpenStore store(kUser);
    QVERIFY(store.isOpen());
    const std::string before = store.storeContent();
    OptionsDialog dialog(store.session(), store.messages());
    const OptionsForm form(dialog);
    QVERIFY(form.complete());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();

    typeInto(form.clipboardSeconds, QStringLiteral("30"));
    // Saving is broken only after the dialog is built and filled in, so the failure comes from OK
    // alone.
    store.breakCommits();
    QTest::mouseClick(form.ok, Qt::LeftButton);

    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(store.messages().texts(),
             QStringList{QStringLiteral("The change could not be saved.")});
    // This compares the working copy with the store's content read at the start, which relies on
    // the two being the same text right after opening. No option from the failed save may stay in
    // it.
    QVERIFY(store.workingCopy() == before);
    // The typed 30 stays in the box, which the second OK below depends on: nothing is typed again.
    QCOMPARE(form.clipboardSeconds->value(), 30);

    // With the encryptor back, OK saves what is still typed.
    store.restoreCommits();
    QTest::mouseClick(form.ok, Qt::LeftButton);
    // The spy has watched both clicks, so a count of 1 means the first one did not finish the
    // dialog.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(store.committedValue("Options", "ClipboardSeconds"), std::optional<std::string>("30"));
}

// The shortcut is typed into its box as pressed; a sequence with a placeholder that is not
// ours is refused by name and nothing is saved, an empty one saves the default.
void TestOptionsDialog::autoTypeSequenceAndShortcut_data() {
    QTest::addColumn<QString>("typed");
    // A row has either a refusal, the exact message expected, or a stored text; the test takes an
    // empty refusal to mean that the sequence must be saved.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("stored");
    QTest::newRow("own sequence") << "{USERNAME}{DELAY=300}{{}x{}}{ENTER}" << QString()
                                  << "{USERNAME}{DELAY=300}{{}x{}}{ENTER}";
    QTest::newRow("empty: the default") << "" << QString() << "{USERNAME}{TAB}{PASSWORD}{ENTER}";
    QTest::newRow("unknown placeholder")
        << "{USERNAME}{TAB}{PASWORD}"
        << "The auto-type sequence holds {PASWORD}, which is not a placeholder." << QString();
    QTest::newRow("delay too long")
        << "{DELAY=20000}{ENTER}"
        << "The auto-type sequence holds {DELAY=20000}, which is not a placeholder." << QString();
    QTest::newRow("unclosed") << "{USERNAME}{TAB"
                              << "The auto-type sequence holds {TAB, which is not a placeholder."
                              << QString();
}

void TestOptionsDialog::autoTypeSequenceAndShortcut() {
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, stored);
    OpenStore store(kUser + "[Options]\nAutoTypeShortcut=Ctrl+Alt+K\n");
    QVERIFY(store.isOpen());
    OptionsDialog dialog(store.session(), store.messages());
    auto* keys = child<QKeySequenceEdit>(&dialog, "kseAutoTypeShortcut");
    auto* sequence = child<QLineEdit>(&dialog, "txtAutoTypeSequence");
    QVERIFY(keys && sequence);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(keys->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));
    QCOMPARE(sequence->text(), QStringLiteral("{USERNAME}{TAB}{PASSWORD}{ENTER}"));

    keys->clear();
    keys->setFocus();
    // QKeySequenceEdit pauses after a chord in case more follow; the test moves on at once, so the
    // dialog must take the chord without that pause.
    QTest::keyClick(keys, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
    sequence->setFocus();
    sequence->selectAll();
    // This is what empties the box in the row that types nothing, since keyClicks with an empty
    // string sends no key.
    QTest::keyClick(sequence, Qt::Key_Delete);
    QTest::keyClicks(sequence, typed);
    QTest::mouseClick(child<QPushButton>(&dialog, "cmdOK"), Qt::LeftButton);

    if (!refusal.isEmpty()) {
        QCOMPARE(store.messages().texts(), QStringList{refusal});
        QVERIFY(dialog.isVisible());
        // The key was not in the store before, so an empty optional shows that the refused
        // sequence added nothing. The return skips the stored text, which is null in these rows.
        QCOMPARE(store.committedValue("Options", "AutoTypeSequence"), std::nullopt);
        return;
    }
    QVERIFY(store.messages().all().isEmpty());
    QCOMPARE(store.committedValue("Options", "AutoTypeShortcut"),
             std::optional<std::string>("Ctrl+Shift+F9"));
    QCOMPARE(store.committedValue("Options", "AutoTypeSequence"),
             std::optional<std::string>(stored.toStdString()));
}

// The default sequence fits its box at the desktop's font: the box shows it from its first
// character, not scrolled to its end where the cursor stands.
void TestOptionsDialog::defaultSequenceShowsWhole_data() {
    QTest::addColumn<int>("pointSize");
    QTest::newRow("small font") << 7;
    QTest::newRow("usual font") << 10;
    QTest::newRow("large font") << 19;
}

void TestOptionsDialog::defaultSequenceShowsWhole() {
    QFETCH(int, pointSize);
    // The desktop's font for this case, and the usual one again after it.
    struct DesktopFont {
        // Copied before the constructor's body runs, since members are initialised first, so it
        // holds the font from before the change.
        QFont before = QApplication::font();
        explicit DesktopFont(int pointSize) {
            QFont font = before;
            font.setPointSize(pointSize);
            QApplication::setFont(font);
        }
        // QVERIFY and QCOMPARE return from the test when they fail, and a destructor puts the font
        // back in that case too. The object is declared before the store and the dialog and is
        // therefore destroyed after them.
        ~DesktopFont() { QApplication::setFont(before); }
    } desktopFont(pointSize);
    OpenStore store(kUser);
    QVERIFY(store.isOpen());
    OptionsDialog dialog(store.session(), store.messages());
    auto* sequence = child<QLineEdit>(&dialog, "txtAutoTypeSequence");
    QVERIFY(sequence);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(sequence->text(), QStringLiteral("{USERNAME}{TAB}{PASSWORD}{ENTER}"));
    // The text has 32 characters and the cursor stands after the last, so a box too narrow for it
    // would scroll and hide the start.
    QCOMPARE(sequence->cursorPosition(), sequence->text().size());
    const QRect inside = sequence->contentsRect();
    // Asks which character lies three pixels inside the left edge, at mid height: 0 means the text
    // starts there, while a scrolled box would give a higher index.
    QCOMPARE(sequence->cursorPositionAt(QPoint(inside.left() + 3, inside.center().y())), 0);
}

QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
