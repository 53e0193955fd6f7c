// A store written in the Windows code page, as older saves and text editors on Windows leave
// it: its password logs in as typed, every window shows its letters, and a change writes
// only the changed value anew (in UTF-8), every other value keeping its bytes.
#include "csv/CsvExport.h"
#include "forms/RecordGrid.h"
#include "identity/ChangeUserProfile.h"
#include "mainwin/MainWindow.h"
#include "recorddialogs/RecordDialog.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"
#include "support/OpenStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <string>

using tessarind::forms::RecordGrid;
using tessarind::mainwin::Main;
using tessarind::testing::child;
using tessarind::testing::openForm;
using tessarind::testing::RunningMain;
using tessarind::testing::trigger;
using tessarind::testing::typeText;

namespace {

// Windows-1252 bytes: ä is E4, é E9, ü FC, ß DF. The second record is plain ASCII.
const std::string kStore = "[General]\nUName=J\xFCrgen\nPWord=p\xE4ss\n"
                           "[Web]\nNumber=2\n"
                           "SN1=Caf\xE9\nSA1=caf\xE9.example\nUN1=J\xFCrgen\nPW1=s\xFC\xDF\n"
                           "NC1=\xE4 \xE9 \xFC\n"
                           "SN2=Plain\nSA2=plain.example\nUN2=ann\nPW2=pw2\nNC2=\n"
                           "[Email]\nNumber=0\n[Misc]\nNumber=0\n";
// The same password as the PWord line in kStore, but as Unicode text: ä is the one byte E4 in the
// store, while UTF-8 would encode this string's ä as C3 A4. A login therefore depends on the
// stored bytes being read as code page letters.
const QString kPassword = QStringLiteral("päss");
// The first record as the windows show it. It holds a password, so it is compared with
// QVERIFY: a failure prints neither side.
const QStringList kShownRecord{QStringLiteral("Café"), QStringLiteral("café.example"),
                               QStringLiteral("Jürgen"), QStringLiteral("süß"),
                               QStringLiteral("ä é ü")};

// Gives a null pointer when the login fails or the window does not become active in time, so a
// test has to check the result before using it. The caller owns the running program, which ends
// with the pointer.
std::unique_ptr<RunningMain> loggedIn() {
    auto running = tessarind::testing::loggedInMain(kStore, kPassword);
    if (running) {
        running->main->activateWindow();
        if (!QTest::qWaitForWindowActive(running->main.get()))
            return nullptr;
    }
    return running;
}

RecordGrid& webGrid(const Main& main) {
    return main.grid(tessarind::records::webCategory());
}

// Collects the cells in column order, the order kShownRecord uses. Records start at grid row 1
// here, so row 1 is the first record of the store.
QStringList rowOf(const RecordGrid& grid, int row) {
    QStringList cells;
    for (int column = 0; column < grid.columnCount(); ++column)
        cells.append(grid.cellText(row, column));
    return cells;
}

QString clipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // The clipboard may have no data object at all; that reads as an empty string.
    return data != nullptr ? data->text() : QString();
}

// The store with one line replaced.
std::string storeWithLine(const std::string& line, const std::string& replacement) {
    std::string store = kStore;
    // The line must occur in kStore: otherwise find gives npos and replace throws. Only the first
    // match changes, and the line is passed without its line break, so the replacement may be
    // longer, as when E9 becomes C3 A9.
    store.replace(store.find(line), line.size(), replacement);
    return store;
}

} // namespace

class TestCodePageStore : public QObject {
    Q_OBJECT
private slots:
    void everyWindowShowsTheLetters();
    void aChangeWritesOnlyTheChangedValueAnew_data();
    void aChangeWritesOnlyTheChangedValueAnew();
    void theUnlockAndTheProfileDialogTakeTheTypedPassword();
    void exportWritesTheLettersInUtf8();
};

void TestCodePageStore::everyWindowShowsTheLetters() {
    auto running = loggedIn();
    QVERIFY2(running, "the login with the typed password");
    Main& main = *running->main;
    // Nothing was said: the password can be typed.
    QVERIFY(running->messages->texts().isEmpty());
    QCOMPARE(main.windowTitle(), QStringLiteral("Tessarind | Jürgen"));
    RecordGrid& grid = webGrid(main);
    QVERIFY(rowOf(grid, 1) == kShownRecord);

    // The change and copy commands below act on the current record, so the first one is selected
    // before them.
    grid.setCurrentCell(1, 0);
    QVERIFY(trigger(main, "ChangeEnt"));
    auto* dialog = qobject_cast<tessarind::recorddialogs::RecordDialog*>(main.openRecordDialog());
    QVERIFY(dialog);
    QStringList boxes;
    // The boxes are named in the order of the grid's columns, so one list serves to compare both
    // views.
    for (const char* name : {"SName", "SURL", "UsName", "PassWord", "Comments"})
        boxes.append(child<QLineEdit>(dialog, name)->text());
    QVERIFY(boxes == kShownRecord);
    // The confirmation box has no grid column and is checked apart, with QVERIFY again so that a
    // failure does not print the password.
    QVERIFY(child<QLineEdit>(dialog, "PassConfirm")->text() == QStringLiteral("süß"));
    QTest::mouseClick(child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
    QVERIFY(main.openRecordDialog() == nullptr);

    QVERIFY(trigger(main, "CopyUserName"));
    QCOMPARE(clipboardText(), QStringLiteral("Jürgen"));
    QVERIFY(trigger(main, "CopyPassword"));
    QVERIFY(clipboardText() == QStringLiteral("süß"));

    // The search finds the letters, with and without their accents.
    for (const QString& typed : {QStringLiteral("café"), QStringLiteral("JURGEN")}) {
        QVERIFY(trigger(main, "Search"));
        auto* box = child<QLineEdit>(&main, "SearchBox");
        QVERIFY(box != nullptr);
        box->clear();
        typeText(box, typed);
        // Only the first record may remain: "café" matches its name and address, and "JURGEN" its
        // user name Jürgen despite case and umlaut. Unlike the grid's cell rows, the model's rows
        // count from 0, so row 0 must lead to record 0.
        QCOMPARE(grid.model()->rowCount(), 1);
        QCOMPARE(grid.table().recordAt(0), 0);
    }
}

void TestCodePageStore::aChangeWritesOnlyTheChangedValueAnew_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::string>("line");    // as stored before
    QTest::addColumn<std::string>("changed"); // as stored after
    QTest::newRow("the notes") << "Comments" << QStringLiteral("neu ö")
                               << std::string("NC1=\xE4 \xE9 \xFC")
                               << std::string("NC1=neu \xC3\xB6");
    // The é was already stored as E9, yet the whole value is encoded anew: "Café!" ends in C3 A9
    // 21, not in E9 21. A value never mixes the two encodings.
    QTest::newRow("the name, to a letter of the code page")
        << "SName" << QStringLiteral("Café!") << std::string("SN1=Caf\xE9")
        << std::string("SN1=Caf\xC3\xA9!");
}

void TestCodePageStore::aChangeWritesOnlyTheChangedValueAnew() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(std::string, line);
    QFETCH(std::string, changed);
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    webGrid(main).setCurrentCell(1, 0);
    QVERIFY(trigger(main, "ChangeEnt"));
    QDialog* dialog = main.openRecordDialog();
    QVERIFY(dialog);
    // The new text replaces the box's whole content, and the other boxes stay as the dialog filled
    // them. That is what lets the byte comparison below show that untouched values are not encoded
    // again.
    child<QLineEdit>(dialog, box.toLatin1().constData())->setText(typed);
    QTest::mouseClick(child<QPushButton>(dialog, "cmdAdd"), Qt::LeftButton);
    QVERIFY(main.openRecordDialog() == nullptr);

    // Byte for byte: the one line differs, in UTF-8; every other keeps its code page bytes.
    QVERIFY(running->folder.decipheredStore() == storeWithLine(line, changed));
    // The temporary file holds the same plain bytes as the deciphered store, so both have to carry
    // the change.
    QVERIFY(running->folder.read("Tessarind.tmp") == running->folder.decipheredStore());
    // The grid must show the typed letters whichever encoding holds them. The index below knows
    // just two boxes, SName in column 0 and otherwise Comments in column 4; a data row for another
    // box needs its own column there.
    QStringList shown = kShownRecord;
    shown[box == QStringLiteral("SName") ? 0 : 4] = typed;
    QVERIFY(rowOf(webGrid(main), 1) == shown);
}

void TestCodePageStore::theUnlockAndTheProfileDialogTakeTheTypedPassword() {
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    main.Lock_Click();
    QVERIFY(main.isLocked());
    QVERIFY(tessarind::testing::logIn(main, kPassword));
    // Polls, since the unlocking may finish only after events have been processed.
    QTRY_VERIFY(!main.isLocked());
    QVERIFY(rowOf(webGrid(main), 1) == kShownRecord);

    QVERIFY(trigger(main, "chgUsrProf"));
    auto* profile = openForm<tessarind::identity::ChangeUserProfile>(main);
    QVERIFY(profile);
    QCOMPARE(child<QLineEdit>(profile, "usrName")->text(), QStringLiteral("Jürgen"));
    QTest::mouseClick(child<QRadioButton>(profile, "Option2"), Qt::LeftButton);
    typeText(child<QLineEdit>(profile, "curPass"), kPassword);
    // The box for the new password being enabled is the sign that the typed current password was
    // accepted.
    QVERIFY(child<QLineEdit>(profile, "newPass")->isEnabled());

    // A new name is written in UTF-8; the password keeps its bytes.
    QTest::mouseClick(child<QRadioButton>(profile, "Option1"), Qt::LeftButton);
    auto* name = child<QLineEdit>(profile, "usrName");
    name->setText(QStringLiteral("Jörg"));
    QTest::mouseClick(child<QPushButton>(profile, "cmdChange"), Qt::LeftButton);
    // Waits for the dialog to be gone before the store is read. The expected store differs in the
    // UName line alone: PWord keeps its E4, and the first record's UN1 keeps its FC although it
    // holds the same old name.
    QTRY_VERIFY(openForm<tessarind::identity::ChangeUserProfile>(main) == nullptr);
    QVERIFY(running->folder.decipheredStore() ==
            storeWithLine("UName=J\xFCrgen", "UName=J\xC3\xB6rg"));
    QCOMPARE(main.windowTitle(), QStringLiteral("Tessarind | Jörg"));
}

// Works on the opened store's profile without any window, so the letters are checked on their way
// from stored bytes to exported text.
void TestCodePageStore::exportWritesTheLettersInUtf8() {
    tessarind::testing::OpenStore open(kStore);
    QVERIFY(open.isOpen());
    const auto exported = tessarind::csv::exportText(open.session().profile());
    QVERIFY(exported.has_value());
    QCOMPARE(exported->records, 2);
    // The export puts the user name and password before the address, unlike the grid. Each code
    // page byte becomes two, such as DF to C3 9F. The text ends at a comma, so what follows the
    // notes is left unchecked.
    const std::string row = "\"Web sites\",\"Caf\xC3\xA9\",\"J\xC3\xBCrgen\",\"s\xC3\xBC\xC3\x9F\","
                            "\"caf\xC3\xA9.example\",\"\xC3\xA4 \xC3\xA9 \xC3\xBC\",";
    QVERIFY(exported->text.find(row) != std::string::npos);
}

// The windows and the clipboard need a full application object, which this macro creates before
// running the slots.
QTEST_MAIN(TestCodePageStore)
#include "tst_codepagestore.moc"
