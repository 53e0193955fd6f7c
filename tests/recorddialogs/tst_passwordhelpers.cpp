// Generate, the reveal check box and the strength label of the web-site and e-mail dialogs,
// driven through the real main window over a real store and the real encryptor.
#include "forms/MessageService.h"
#include "forms/RecordGrid.h"
#include "mainwin/MainWindow.h"
#include "passwords/CharacterClasses.h"
#include "platform/IniFile.h"
#include "recorddialogs/RecordDialog.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"
#include "support/WidgetDriving.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

using tessarind::mainwin::Main;
using tessarind::recorddialogs::RecordDialog;
using tessarind::records::CategoryDescription;
using tessarind::testing::child;
using tessarind::testing::clickTab;
using tessarind::testing::loggedInMain;
using tessarind::testing::RunningMain;
using tessarind::testing::trigger;

namespace {

// A test-only dummy, never a real secret.
const QString kDummy = QStringLiteral("Dummy#1");

const CategoryDescription& categoryAt(int tab) {
    return tessarind::records::categories()[static_cast<std::size_t>(tab)];
}

// The user Ann with two records in each category; record 2's password is "old".
std::string twoRecordsEach() {
    std::string text = "[General]\nUName=Ann\nPWord=pw\n";
    for (const CategoryDescription& category : tessarind::records::categories()) {
        text.append("[").append(category.section).append("]\nNumber=2\n");
        for (int record = 1; record <= 2; ++record) {
            for (const auto& field : category.fields)
                text += tessarind::records::recordKey(field.prefix, record) + "=old\n";
        }
    }
    return text;
}

QLineEdit* passwordBox(const RecordDialog& dialog) {
    const bool adding = dialog.purpose() == RecordDialog::Purpose::Add;
    for (const auto& field : dialog.category().fields) {
        if (field.isPassword)
            return child<QLineEdit>(&dialog,
                                    std::string(adding ? field.addBox : field.changeBox).c_str());
    }
    return nullptr;
}

QPushButton* saveButton(const RecordDialog& dialog) {
    const bool adding = dialog.purpose() == RecordDialog::Purpose::Add;
    return child<QPushButton>(
        &dialog, std::string(adding ? "cmdAdd" : dialog.category().dialogs.changeButton).c_str());
}

// The main window, logged in over twoRecordsEach(), with one record dialog open and active:
// a category's add dialog, or its change dialog of record 2.
struct OpenDialog {
    std::unique_ptr<RunningMain> running;
    const CategoryDescription* category = nullptr;
    bool adding = false;
    RecordDialog* dialog = nullptr;
    QLineEdit* password = nullptr; // none in the miscellaneous dialogs
    QLineEdit* confirm = nullptr;
    QPushButton* save = nullptr;

    const Main& main() const { return *running->main; }

    // The committed password of the record the dialog saves (the next one, or record 2),
    // read from the deciphered store.
    std::optional<std::string> storedPassword() const {
        running->folder.write("check.scratch", running->folder.decipheredStore());
        std::optional<std::string> value;
        {
            const tessarind::platform::IniFile stored(running->folder.file("check.scratch"));
            value = stored.value(category->section,
                                 tessarind::records::recordKey("PW", adding ? 3 : 2));
        }
        std::filesystem::remove(running->folder.file("check.scratch"));
        return value;
    }
};

// Null when any step fails.
std::unique_ptr<OpenDialog> openDialog(int tab, bool adding) {
    auto opened = std::make_unique<OpenDialog>();
    opened->running = loggedInMain(twoRecordsEach());
    if (!opened->running)
        return nullptr;
    const Main& main = opened->main();
    clickTab(main, tab);
    opened->category = &categoryAt(tab);
    opened->adding = adding;
    if (!adding)
        main.grid(*opened->category).setCurrentCell(2, 0);
    if (!trigger(main, adding ? "cmdNewEntry" : "ChangeEnt"))
        return nullptr;
    RecordDialog* dialog = qobject_cast<RecordDialog*>(main.openRecordDialog());
    if (dialog == nullptr || !QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }))
        return nullptr;
    opened->dialog = dialog;
    opened->password = passwordBox(*dialog);
    opened->confirm = dialog->findChild<QLineEdit*>(QStringLiteral("PassConfirm"));
    opened->save = saveButton(*dialog);
    return opened;
}

bool isRevealed(const QLineEdit* box) {
    return box->echoMode() == QLineEdit::Normal;
}

bool isMasked(const QLineEdit* box) {
    return box->echoMode() == QLineEdit::Password;
}

// The captions of a context menu's enabled items, without their shortcuts.
QStringList enabledItems(const QMenu& menu) {
    QStringList captions;
    for (const QAction* action : menu.actions()) {
        if (action->isEnabled() && !action->isSeparator())
            captions.append(action->text().section('\t', 0, 0));
    }
    return captions;
}

// The web and e-mail dialogs, add and change: the ones that offer the helpers.
void addDialogRows() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("adding");
    QTest::newRow("web add") << 0 << true;
    QTest::newRow("web change") << 0 << false;
    QTest::newRow("email add") << 1 << true;
    QTest::newRow("email change") << 1 << false;
}

} // namespace

class TestPasswordHelpers : public QObject {
    Q_OBJECT
private slots:
    void generateFillsBothBoxesAndTheRecordSaves_data();
    void generateFillsBothBoxesAndTheRecordSaves();
    void everyCharacterTheGeneratorUsesIsSaved_data();
    void everyCharacterTheGeneratorUsesIsSaved();
    void revealShowsBothBoxesAndCopiesNothing();
    void helpersFollowCancelAndNeverTakeEnter_data();
    void helpersFollowCancelAndNeverTakeEnter();
    void strengthFollowsTypingAndLeavesTheStatusBar();
    void miscellaneousDialogsOfferNoHelpers_data();
    void miscellaneousDialogsOfferNoHelpers();
    void generateWithoutRandomBytesSaysSoAndKeepsTheBoxes();
};

// The kernel's random source fails (as getrandom can): Generate says so in a box of ours,
// leaves both boxes as they were and the dialog open; the program goes on.
void TestPasswordHelpers::generateWithoutRandomBytesSaysSoAndKeepsTheBoxes() {
    const auto opened = openDialog(0, false);
    QVERIFY(opened);
    opened->dialog->setPasswordRandomSource([](std::span<std::byte>) {
        throw std::system_error(ENOSYS, std::generic_category(), "getrandom");
    });
    const QString before = opened->password->text();

    QTest::mouseClick(child<QPushButton>(opened->dialog, "cmdGenerate"), Qt::LeftButton);
    QCOMPARE(opened->running->messages->texts(),
             QStringList{tessarind::forms::noRandomPassword().text});
    QCOMPARE(opened->password->text(), before);
    QCOMPARE(opened->confirm->text(), before);
    QVERIFY(opened->dialog->isVisible());
}

void TestPasswordHelpers::generateFillsBothBoxesAndTheRecordSaves_data() {
    addDialogRows();
}

void TestPasswordHelpers::generateFillsBothBoxesAndTheRecordSaves() {
    QFETCH(int, tab);
    QFETCH(bool, adding);
    const auto opened = openDialog(tab, adding);
    QVERIFY(opened);
    QLineEdit* password = opened->password;
    QLineEdit* confirm = opened->confirm;
    auto* strength = child<QLabel>(opened->dialog, "lblStrength");
    QVERIFY(password && confirm && strength);
    const QString strengthBefore = strength->text();

    QTest::mouseClick(child<QPushButton>(opened->dialog, "cmdGenerate"), Qt::LeftButton);
    const QString generated = password->text();
    QCOMPARE(generated.size(), 20);
    QVERIFY(confirm->text() == generated);
    QVERIFY(isMasked(password) && isMasked(confirm));
    QVERIFY(strength->text() != strengthBefore);
    // Ctrl+G draws again, from whichever box has the focus.
    password->setFocus();
    QTest::keyClick(password, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(password->text() != generated);
    QVERIFY(confirm->text() == password->text());
    const QString saved = password->text();

    // A change dialog's save waits for an edit: Generate is one.
    QVERIFY(opened->save->isEnabled());
    QTest::mouseClick(opened->save, Qt::LeftButton);
    QVERIFY(opened->main().openRecordDialog() == nullptr);
    const std::optional<std::string> stored = opened->storedPassword();
    QVERIFY(stored.has_value());
    QVERIFY(QString::fromStdString(*stored) == saved);
}

void TestPasswordHelpers::everyCharacterTheGeneratorUsesIsSaved_data() {
    addDialogRows();
}

void TestPasswordHelpers::everyCharacterTheGeneratorUsesIsSaved() {
    // The whole alphabet, quotes, '=', ';', '[' and '\' among them, passes the boxes and the
    // store unchanged: no generated password can be cut or refused on its way.
    QFETCH(int, tab);
    QFETCH(bool, adding);
    QString alphabet;
    for (std::string_view characterClass : tessarind::passwords::kCharacterClasses)
        alphabet += QString::fromLatin1(characterClass.data(), characterClass.size());
    const auto opened = openDialog(tab, adding);
    QVERIFY(opened);
    for (QLineEdit* box : {opened->password, opened->confirm}) {
        box->clear();
        tessarind::testing::typeText(box, alphabet);
        QCOMPARE(box->text(), alphabet);
    }

    QTest::mouseClick(opened->save, Qt::LeftButton);
    QVERIFY(opened->main().openRecordDialog() == nullptr);
    const std::optional<std::string> stored = opened->storedPassword();
    QVERIFY(stored.has_value());
    QCOMPARE(QString::fromStdString(*stored), alphabet);
}

void TestPasswordHelpers::revealShowsBothBoxesAndCopiesNothing() {
    const auto opened = openDialog(0, true);
    QVERIFY(opened);
    QLineEdit* password = opened->password;
    QLineEdit* confirm = opened->confirm;
    auto* reveal = child<QCheckBox>(opened->dialog, "chkReveal");
    QVERIFY(password && confirm && reveal);
    password->setFocus();
    tessarind::testing::typeText(password, kDummy);
    QVERIFY(isMasked(password) && isMasked(confirm));

    QTest::keyClick(password, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(reveal->isChecked());
    QVERIFY(isRevealed(password) && isRevealed(confirm));
    QVERIFY(!password->dragEnabled());
    // Every key that copies or cuts leaves the clipboard as it was; cutting still deletes.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("theirs"));
    for (const QKeySequence::StandardKey key : {QKeySequence::Copy, QKeySequence::Cut}) {
        for (const QKeySequence& sequence : QKeySequence::keyBindings(key)) {
            password->setText(kDummy);
            password->selectAll();
            QTest::keySequence(password, sequence);
            QCOMPARE(clipboard->text(), QStringLiteral("theirs"));
            QVERIFY(isRevealed(password));
        }
    }
    QVERIFY(password->text().isEmpty());
    // The context menu offers no Copy and no Cut.
    password->setText(kDummy);
    password->selectAll();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2),
                                password->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(password, &menuEvent);
    auto* menu = password->findChild<QMenu*>(QStringLiteral("qt_edit_menu"));
    QVERIFY(menu);
    QVERIFY(isRevealed(password));
    QCOMPARE(enabledItems(*menu), QStringList({"&Paste", "Delete"}));
    menu->close();

    QTest::mouseClick(reveal, Qt::LeftButton);
    QVERIFY(isMasked(password) && isMasked(confirm));
}

void TestPasswordHelpers::helpersFollowCancelAndNeverTakeEnter_data() {
    addDialogRows();
}

void TestPasswordHelpers::helpersFollowCancelAndNeverTakeEnter() {
    QFETCH(int, tab);
    QFETCH(bool, adding);
    const auto opened = openDialog(tab, adding);
    QVERIFY(opened);
    RecordDialog* dialog = opened->dialog;
    const CategoryDescription& category = *opened->category;
    auto* generate = child<QPushButton>(dialog, "cmdGenerate");
    QPushButton* save = opened->save;
    QLineEdit* password = opened->password;
    QLineEdit* confirm = opened->confirm;
    QVERIFY(generate && save && password && confirm);

    // Tab from the first box runs down the rows, to the save button (a change dialog's is
    // skipped while it is disabled), Cancel, Generate and the check box, and round again.
    QStringList expected;
    for (const auto& field : category.fields) {
        expected.append(QString::fromLatin1(adding ? field.addBox : field.changeBox));
        if (field.isPassword)
            expected.append(QStringLiteral("PassConfirm"));
    }
    if (adding)
        expected.append(save->objectName());
    const QString firstBox = expected.first();
    expected.append({"cmdCancel", "cmdGenerate", "chkReveal", firstBox});
    auto* first = child<QLineEdit>(dialog, qPrintable(firstBox));
    QVERIFY(first);
    first->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    while (visited.size() < expected.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, expected);
    QVERIFY(save->isDefault());
    QVERIFY(!generate->isDefault() && !generate->autoDefault());

    // Enter in a box of an unedited change dialog still does nothing: its default button is
    // disabled, and no other button takes Enter in its place.
    if (!adding) {
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(opened->main().openRecordDialog() == dialog);
        QVERIFY(!save->isEnabled());
        QCOMPARE(password->text(), QStringLiteral("old"));
        password->setText(kDummy);
        confirm->setText(kDummy);
    }

    // Tabbing past Cancel hands the default back to the save button, and Enter on a focused
    // Generate is the save button's: nothing is generated.
    generate->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), generate);
    QVERIFY(save->isDefault());
    const QString before = password->text();
    QTest::keyClick(generate, Qt::Key_Return);
    QVERIFY(opened->main().openRecordDialog() == nullptr);
    const std::optional<std::string> stored = opened->storedPassword();
    QVERIFY(stored.has_value());
    QVERIFY(QString::fromStdString(*stored) == before);
}

void TestPasswordHelpers::strengthFollowsTypingAndLeavesTheStatusBar() {
    const auto opened = openDialog(1, true);
    QVERIFY(opened);
    QLineEdit* password = opened->password;
    auto* strength = child<QLabel>(opened->dialog, "lblStrength");
    auto* statusBar = child<QStatusBar>(opened->dialog, "StatusBar");
    QVERIFY(strength && statusBar);
    QCOMPARE(strength->text(), QStringLiteral("Strength: 0 bits"));

    // A mismatch puts its message in the status bar; typing on changes only the label.
    tessarind::testing::typeText(password, QStringLiteral("a"));
    QTest::mouseClick(opened->save, Qt::LeftButton);
    QCOMPARE(statusBar->currentMessage(), QStringLiteral("The passwords do not match"));
    QStringList shown{strength->text()};
    for (const QString& more :
         {QStringLiteral("x7"), QStringLiteral("#Qp"), QStringLiteral("2!mZ")}) {
        tessarind::testing::typeText(password, more);
        shown.append(strength->text());
    }
    QCOMPARE(statusBar->currentMessage(), QStringLiteral("The passwords do not match"));
    // Every added run of random characters is worth more bits.
    QList<int> bits;
    for (const QString& text : shown) {
        QVERIFY2(text.startsWith(QStringLiteral("Strength: ")) && text.endsWith(" bits"),
                 qPrintable(text));
        bits.append(text.section(' ', 1, 1).toInt());
    }
    for (qsizetype i = 1; i < bits.size(); ++i)
        QVERIFY(bits[i] > bits[i - 1]);
    QVERIFY(bits.first() > 0);
    password->clear();
    QCOMPARE(strength->text(), QStringLiteral("Strength: 0 bits"));
}

void TestPasswordHelpers::miscellaneousDialogsOfferNoHelpers_data() {
    QTest::addColumn<bool>("adding");
    QTest::newRow("add") << true;
    QTest::newRow("change") << false;
}

void TestPasswordHelpers::miscellaneousDialogsOfferNoHelpers() {
    QFETCH(bool, adding);
    const auto opened = openDialog(2, adding);
    QVERIFY(opened);
    const RecordDialog& dialog = *opened->dialog;
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("cmdGenerate")) == nullptr);
    QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("chkReveal")) == nullptr);
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("lblStrength")) == nullptr);
}

QTEST_MAIN(TestPasswordHelpers)
#include "tst_passwordhelpers.moc"
