// The copy commands of a logged-in main window over a real store: what reaches the
// clipboard, when it is cleared and when it is left alone, which items a category's fields
// allow, and the grids' context menu made of the menu's own actions.
#include "clipboard/SecretClipboard.h"
#include "forms/RecordGrid.h"
#include "mainwin/MainWindow.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

using tessarind::forms::RecordGrid;
using tessarind::mainwin::Main;
using tessarind::testing::child;
using tessarind::testing::clickTab;
using tessarind::testing::menuAction;
using tessarind::testing::trigger;

namespace {

using namespace std::chrono_literals;

// One second of the clearing countdown in these tests.
constexpr auto kSecond = 20ms;

const QByteArray kUser = "[General]\nUName=Ann\nPWord=pw\n";

// Test-only dummy secrets. The e-mail account's user name is empty.
const QByteArray kRecords = "[Web]\nNumber=2\n"
                            "SN1=Bank\nSA1=bank.example\nUN1=ann\nPW1=dummy-bank\nNC1=main\n"
                            "SN2=Shop\nSA2=shop.example\nUN2=shopper\nPW2=dummy-shop\nNC2=\n"
                            "[Email]\nNumber=2\n"
                            "SN1=Home\nPO1=pop.home\nSM1=smtp.home\nUN1=ann.home\nPW1=dummy-"
                            "home\nNC1=\n"
                            "SN2=Work\nPO2=pop.work\nSM2=smtp.work\nUN2=\nPW2=dummy-work\nNC2=\n"
                            "[Misc]\nNumber=1\n"
                            "MN1=Door\nIn1=i1\nMI1=i2\nMIn1=i3\nInf1=i4\nNC1=c1\n";

const QByteArray kHintFormat = "x-kde-passwordManagerHint";

// A main window over the records with `options` as the store's [Options] section.
std::unique_ptr<tessarind::testing::RunningMain> loggedIn(const QByteArray& options = {},
                                                          const QByteArray& records = kRecords) {
    const QByteArray store =
        kUser + (options.isEmpty() ? QByteArray() : "[Options]\n" + options) + records;
    return tessarind::testing::loggedInMain(
        store.toStdString(), QStringLiteral("pw"),
        [](tessarind::mainwin::MainServices& services) { services.clipboardSecond = kSecond; });
}

RecordGrid& gridOfTab(const Main& main, int tab) {
    return main.grid(tessarind::records::categories()[static_cast<std::size_t>(tab)]);
}

QPoint cellCentre(const RecordGrid& grid, int row) {
    return grid.visualRect(grid.model()->index(row - 1, 0)).center();
}

// A right-click on the record's row, as the desktop delivers it: the press, then the
// context menu event. Row 0 clicks the grid's empty area below the records.
void rightClick(RecordGrid& grid, int row) {
    const QPoint at = row > 0 ? cellCentre(grid, row) : QPoint(5, grid.viewport()->height() - 5);
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid.viewport(), &event);
}

QString clipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data != nullptr ? data->text() : QString();
}

QString notice(const Main& main) {
    const auto* label = child<QLabel>(&main, "ClipboardNotice");
    return label != nullptr ? label->text() : QStringLiteral("<no notice>");
}

} // namespace

class TestCopyCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void copyPutsTheRecordsFieldOnTheClipboard_data();
    void copyPutsTheRecordsFieldOnTheClipboard();
    void keysCopyWhileTheGridHasTheFocus();
    void clearingTime_data();
    void clearingTime();
    void exitClearsOnlyOurCopy_data();
    void exitClearsOnlyOurCopy();
    void anEmptyFieldTakesOurLastCopyOff_data();
    void anEmptyFieldTakesOurLastCopyOff();
    void copyFieldListsTheRecordsFields_data();
    void copyFieldListsTheRecordsFields();
    void copyFieldCopiesAMiscellaneousField();
    void contextMenuIsMadeOfTheMenuActions_data();
    void contextMenuIsMadeOfTheMenuActions();
    void contextMenuActsOnTheRowClicked();
    void copyFieldStaysOffOverNoRecords();
    void keysOpenTheContextMenuAtTheCurrentRow_data();
    void keysOpenTheContextMenuAtTheCurrentRow();
    void noticeShowsItsLongestTextWhole_data();
    void noticeShowsItsLongestTextWhole();
};

void TestCopyCommands::init() {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void TestCopyCommands::copyPutsTheRecordsFieldOnTheClipboard_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected"); // empty: the clipboard is left as it was

    QTest::newRow("web user name, first record") << 0 << 1 << "CopyUserName"
                                                 << "ann";
    QTest::newRow("web password, last record") << 0 << 2 << "CopyPassword"
                                               << "dummy-shop";
    QTest::newRow("web address") << 0 << 1 << "CopyAddress"
                                 << "bank.example";
    QTest::newRow("e-mail user name") << 1 << 1 << "CopyUserName"
                                      << "ann.home";
    QTest::newRow("e-mail password") << 1 << 2 << "CopyPassword"
                                     << "dummy-work";
    QTest::newRow("empty e-mail user name") << 1 << 2 << "CopyUserName"
                                            << "";
}

void TestCopyCommands::copyPutsTheRecordsFieldOnTheClipboard() {
    QFETCH(int, tab);
    QFETCH(int, row);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    auto session = loggedIn();
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"), QClipboard::Clipboard);
    clickTab(main, tab);
    RecordGrid& grid = gridOfTab(main, tab);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, row));
    QCOMPARE(grid.currentRow(), row);

    QVERIFY(trigger(main, command.toLatin1().constData()));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    QVERIFY(data != nullptr);
    if (expected.isEmpty()) {
        // Not our copy: left alone.
        QCOMPARE(data->text(), QStringLiteral("before"));
        QCOMPARE(notice(main), QStringLiteral("The field is empty"));
        return;
    }
    // Compared without printing, as a real secret would be.
    QVERIFY2(data->text() == expected, "the record's field");
    QVERIFY(data->formats().contains(QStringLiteral("text/plain")));
    QCOMPARE(data->data(QString::fromLatin1(kHintFormat)), QByteArray("secret"));
    QCOMPARE(notice(main), QStringLiteral("Clipboard clears in 10 s"));
    QVERIFY(session->messages->all().isEmpty());
}

void TestCopyCommands::keysCopyWhileTheGridHasTheFocus() {
    auto session = loggedIn();
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    RecordGrid& grid = gridOfTab(main, 0);
    grid.setFocus();
    QVERIFY(grid.hasFocus());
    QCOMPARE(grid.currentRow(), 2);

    QTest::keyClick(&grid, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QStringLiteral("shopper"));
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(clipboardText() == QStringLiteral("dummy-shop"), "the record's password");
    QVERIFY(main.openRecordDialog() == nullptr);

    // Ctrl+C stays Change and copies nothing.
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QDialog* dialog = main.openRecordDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY2(clipboardText() == QStringLiteral("dummy-shop"), "the record's password");
    QTest::mouseClick(child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
    QTRY_VERIFY(main.isEnabled());
}

void TestCopyCommands::clearingTime_data() {
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("copiedOver"); // what another program copies meanwhile, if any
    QTest::addColumn<int>("seconds");        // the countdown the notice shows first
    QTest::addColumn<bool>("cleared");

    QTest::newRow("cleared after the set time")
        << QByteArray("ClipboardSeconds=3\n") << "" << 3 << true;
    QTest::newRow("no option: ten seconds") << QByteArray() << "" << 10 << true;
    QTest::newRow("malformed option: ten seconds")
        << QByteArray("ClipboardSeconds=3s\n") << "" << 10 << true;
    QTest::newRow("a foreign copy is left alone")
        << QByteArray("ClipboardSeconds=3\n") << "foreign" << 0 << false;
    // A clipboard manager that takes our copy over holds the same text: still ours.
    QTest::newRow("our text copied over")
        << QByteArray("ClipboardSeconds=3\n") << "dummy-shop" << 3 << true;
    QTest::newRow("zero never clears") << QByteArray("ClipboardSeconds=0\n") << "" << 0 << false;
}

void TestCopyCommands::clearingTime() {
    QFETCH(QByteArray, options);
    QFETCH(QString, copiedOver);
    QFETCH(int, seconds);
    QFETCH(bool, cleared);
    auto session = loggedIn(options);
    QVERIFY(session != nullptr);
    Main& main = *session->main;

    QVERIFY(trigger(main, "CopyPassword"));
    if (!copiedOver.isEmpty())
        QGuiApplication::clipboard()->setText(copiedOver, QClipboard::Clipboard);
    const QString expectedNotice =
        seconds > 0 ? QStringLiteral("Clipboard clears in %1 s").arg(seconds) : QString();
    QCOMPARE(notice(main), expectedNotice);

    if (cleared) {
        QTRY_VERIFY_WITH_TIMEOUT(clipboardText().isEmpty(), 5000);
    } else {
        // Well past any clearing time the store could have set.
        QTest::qWait(static_cast<int>(15 * kSecond.count()));
        const QString kept = copiedOver.isEmpty() ? QStringLiteral("dummy-shop") : copiedOver;
        QVERIFY2(clipboardText() == kept, "the clipboard's text");
    }
    QCOMPARE(notice(main), QString());
}

void TestCopyCommands::exitClearsOnlyOurCopy_data() {
    QTest::addColumn<bool>("terminated"); // a termination signal instead of File, Exit
    QTest::addColumn<bool>("copiedOver");

    QTest::newRow("exit clears our copy") << false << false;
    QTest::newRow("termination clears our copy") << true << false;
    QTest::newRow("exit keeps a foreign copy") << false << true;
}

void TestCopyCommands::exitClearsOnlyOurCopy() {
    QFETCH(bool, terminated);
    QFETCH(bool, copiedOver);
    // Never cleared by time: only the way out can clear it.
    auto session = loggedIn("ClipboardSeconds=0\n");
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    QSignalSpy ended(&main, &Main::programEnded);

    QVERIFY(trigger(main, "CopyUserName"));
    QCOMPARE(clipboardText(), QStringLiteral("shopper"));
    if (copiedOver)
        QGuiApplication::clipboard()->setText(QStringLiteral("foreign"), QClipboard::Clipboard);
    if (terminated)
        main.terminationRequested();
    else
        QVERIFY(trigger(main, "Exit"));
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(clipboardText(), copiedOver ? QStringLiteral("foreign") : QString());
}

void TestCopyCommands::anEmptyFieldTakesOurLastCopyOff_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("empty"); // the command that copies an empty field
    QTest::newRow("an e-mail account's empty user name") << 1 << "CopyUserName";
    QTest::newRow("a web site's empty notes through Copy field") << 0 << "CopyFieldNC";
}

// Another record's password, still on the clipboard with its countdown, is not what the user
// means to paste after copying an empty field: it goes, and the notice says why nothing came.
void TestCopyCommands::anEmptyFieldTakesOurLastCopyOff() {
    QFETCH(int, tab);
    QFETCH(QString, empty);
    auto session = loggedIn();
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    clickTab(main, tab);
    RecordGrid& grid = gridOfTab(main, tab);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 2));
    QVERIFY(trigger(main, "CopyPassword"));
    QVERIFY(!clipboardText().isEmpty());
    QCOMPARE(notice(main), QStringLiteral("Clipboard clears in 10 s"));

    QVERIFY(trigger(main, empty.toLatin1().constData()));
    QVERIFY2(clipboardText().isEmpty(), "the password is off the clipboard");
    const auto* ours = main.findChild<tessarind::clipboard::SecretClipboard*>();
    QVERIFY(ours != nullptr);
    QVERIFY(!ours->holdsOurCopy());
    QCOMPARE(notice(main), QStringLiteral("The field is empty"));
    QVERIFY(session->messages->all().isEmpty());
}

void TestCopyCommands::copyFieldListsTheRecordsFields_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("items"); // objectName|text
    QTest::newRow("web sites") << 0
                               << QStringList{"CopyFieldSN|Account name", "CopyFieldSA|URL",
                                              "CopyFieldUN|User name", "CopyFieldPW|Password",
                                              "CopyFieldNC|Notes"};
    QTest::newRow("e-mail") << 1
                            << QStringList{"CopyFieldSN|Account name", "CopyFieldPO|POP3 server",
                                           "CopyFieldSM|SMTP server",  "CopyFieldUN|User name",
                                           "CopyFieldPW|Password",     "CopyFieldNC|Notes"};
    QTest::newRow("miscellaneous")
        << 2 << QStringList{"CopyFieldMN|Name",    "CopyFieldIn|Info 1",  "CopyFieldMI|Info 2",
                            "CopyFieldMIn|Info 3", "CopyFieldInf|Info 4", "CopyFieldNC|Comments"};
}

// The submenu follows the tab: the fields of its records by their labels, in the dialog's
// order; with no record to copy from, it and its items are disabled.
void TestCopyCommands::copyFieldListsTheRecordsFields() {
    QFETCH(int, tab);
    QFETCH(QStringList, items);
    auto session = loggedIn();
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    clickTab(main, (tab + 1) % 3);
    clickTab(main, tab);
    auto* menu = child<QMenu>(&main, "CopyFieldMenu");
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->menuAction(), menuAction(main, "CopyField"));
    QStringList listed;
    for (const QAction* item : menu->actions())
        listed.append(item->objectName() + "|" + item->text());
    QCOMPARE(listed, items);
    QVERIFY(menu->menuAction()->isEnabled());

    // The records deleted behind the grid's back: the next fill finds none.
    const auto& category = tessarind::records::categories()[static_cast<std::size_t>(tab)];
    const tessarind::platform::IniEntry none[] = {{std::string(category.section), "Number", "0"}};
    QVERIFY(main.session().save(none));
    clickTab(main, (tab + 1) % 3);
    clickTab(main, tab);
    QVERIFY(!menu->menuAction()->isEnabled());
    const QString first = items.first().section('|', 0, 0);
    QVERIFY(!trigger(main, first.toLatin1().constData()));
}

// Miscellaneous records, where PINs and codes go, have no other copy command: a field copied
// through the submenu is marked secret and cleared after the set time, like a password.
void TestCopyCommands::copyFieldCopiesAMiscellaneousField() {
    auto session = loggedIn("ClipboardSeconds=3\n");
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    clickTab(main, 2);
    QVERIFY(trigger(main, "CopyFieldMIn"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    QVERIFY(data != nullptr);
    QVERIFY2(data->text() == QStringLiteral("i3"), "the record's third information field");
    QCOMPARE(data->data(QString::fromLatin1(kHintFormat)), QByteArray("secret"));
    QCOMPARE(notice(main), QStringLiteral("Clipboard clears in 3 s"));
    QTRY_VERIFY_WITH_TIMEOUT(clipboardText().isEmpty(), 5000);
    QCOMPARE(notice(main), QString());
}

void TestCopyCommands::contextMenuIsMadeOfTheMenuActions_data() {
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<int>("tab");
    // Enabled state of the items: CopyUserName, CopyPassword, CopyField, CopyAddress,
    // OpenAddress, TypeUserPass (off: no desktop to type into here), ChangeEnt, DeleteEntry.
    QTest::addColumn<QList<bool>>("enabled");

    QTest::newRow("web sites") << kRecords << 0
                               << QList<bool>{true, true, true, true, true, false, true, true};
    QTest::newRow("e-mail: no address")
        << kRecords << 1 << QList<bool>{true, true, true, false, false, false, true, true};
    QTest::newRow("miscellaneous: no user name, password or address")
        << kRecords << 2 << QList<bool>{false, false, true, false, false, false, true, true};
    QTest::newRow("no web sites") << QByteArray("[Web]\nNumber=0\n") << 0
                                  << QList<bool>{false, false, false, false,
                                                 false, false, false, false};
}

void TestCopyCommands::contextMenuIsMadeOfTheMenuActions() {
    QFETCH(QByteArray, records);
    QFETCH(int, tab);
    QFETCH(QList<bool>, enabled);
    auto session = loggedIn({}, records);
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    clickTab(main, (tab + 1) % 3);
    clickTab(main, tab);
    RecordGrid& grid = gridOfTab(main, tab);

    rightClick(grid, grid.rows() > 1 ? 1 : 0);
    auto* menu = child<QMenu>(&main, "GridMenu");
    QVERIFY(menu != nullptr);
    QTRY_VERIFY(menu->isVisible());
    QList<QAction*> items;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            items.append(action);
    }
    menu->hide();

    const QStringList names{"CopyUserName", "CopyPassword", "CopyField", "CopyAddress",
                            "OpenAddress",  "TypeUserPass", "ChangeEnt", "DeleteEntry"};
    QCOMPARE(items.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        QCOMPARE(items[i]->objectName(), names[i]);
        // The window's own action, so the menu bar's rules hold here.
        QCOMPARE(items[i], menuAction(main, names[i].toLatin1().constData()));
        QVERIFY2(items[i]->isEnabled() == enabled[i], qPrintable(names[i]));
    }
    // Open address is Launch site under the context menu's name.
    QCOMPARE(menuAction(main, "OpenAddress")->isEnabled(),
             menuAction(main, "LaunchSite")->isEnabled());
}

// The window is enabled again after the login and after every dialog over it; Copy field,
// a submenu, must not come back on with it while the tab shows no record.
void TestCopyCommands::copyFieldStaysOffOverNoRecords() {
    auto session = loggedIn({}, "[Web]\nNumber=0\n");
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    QAction* copyField = menuAction(main, "CopyField");
    QVERIFY(copyField != nullptr);
    QVERIFY(!copyField->isEnabled());

    QVERIFY(trigger(main, "cmdNewEntry"));
    QDialog* dialog = main.openRecordDialog();
    QVERIFY(dialog != nullptr);
    QTest::mouseClick(child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
    QTRY_VERIFY(main.isEnabled());
    QVERIFY(!copyField->isEnabled());
    QVERIFY(!menuAction(main, "CopyUserName")->isEnabled());
}

void TestCopyCommands::contextMenuActsOnTheRowClicked() {
    auto session = loggedIn();
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    RecordGrid& grid = gridOfTab(main, 0);
    QCOMPARE(grid.currentRow(), 2);
    auto* menu = child<QMenu>(&main, "GridMenu");
    QVERIFY(menu != nullptr);

    rightClick(grid, 1);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(grid.currentRow(), 1);
    QAction* copyPassword = menuAction(main, "CopyPassword");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copyPassword).center());
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY2(clipboardText() == QStringLiteral("dummy-bank"), "the clicked record's password");

    rightClick(grid, 1);
    QTRY_VERIFY(menu->isVisible());
    QAction* openAddress = menuAction(main, "OpenAddress");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(openAddress).center());
    QCOMPARE(session->shell->requests.size(), std::size_t{1});
    QCOMPARE(session->shell->requests.front().file, std::string("bank.example"));
}

void TestCopyCommands::keysOpenTheContextMenuAtTheCurrentRow_data() {
    QTest::addColumn<bool>("menuKey"); // else Shift+F10
    QTest::newRow("Menu") << true;
    QTest::newRow("Shift+F10") << false;
}

void TestCopyCommands::keysOpenTheContextMenuAtTheCurrentRow() {
    QFETCH(bool, menuKey);
    auto session = loggedIn();
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    RecordGrid& grid = gridOfTab(main, 0);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 1));
    QVERIFY(grid.hasFocus());
    auto* menu = child<QMenu>(&main, "GridMenu");
    QVERIFY(menu != nullptr);

    if (menuKey) {
        // The desktop turns the Menu key into a keyboard context menu event for the focus
        // widget, at the centre of its input cursor.
        const QPoint at = grid.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, grid.mapToGlobal(at));
        QCoreApplication::sendEvent(&grid, &event);
    } else {
        // Through the window, as the desktop delivers a key.
        QTest::keyClick(main.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_VERIFY(menu->isVisible());
    const QRect row = grid.visualRect(grid.model()->index(0, 0));
    const int top = grid.viewport()->mapToGlobal(row.topLeft()).y();
    QVERIFY2(menu->y() >= top && menu->y() <= top + row.height(), "the menu opens at the row");
    QCOMPARE(grid.currentRow(), 1);
    menu->hide();
}

void TestCopyCommands::noticeShowsItsLongestTextWhole_data() {
    QTest::addColumn<double>("fontScale");
    QTest::addColumn<bool>("whileRunning"); // else the desktop's font when the program starts
    QTest::newRow("the desktop's font") << 1.0 << false;
    QTest::newRow("a font for 144 dpi") << 1.5 << false;
    QTest::newRow("the font enlarged while running") << 1.5 << true;
}

// The longest countdown, at the notice's font, fits the notice and leaves a margin before
// the menu bar's right end.
void TestCopyCommands::noticeShowsItsLongestTextWhole() {
    QFETCH(double, fontScale);
    QFETCH(bool, whileRunning);
    const QFont original = QApplication::font();
    QFont font = original;
    font.setPointSizeF(font.pointSizeF() * fontScale);
    if (!whileRunning)
        QApplication::setFont(font);
    const auto restore = qScopeGuard([&original] { QApplication::setFont(original); });
    auto session = loggedIn("ClipboardSeconds=3600\n");
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    if (whileRunning)
        main.setFont(font);

    QVERIFY(trigger(main, "CopyUserName"));
    auto* label = child<QLabel>(&main, "ClipboardNotice");
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), QStringLiteral("Clipboard clears in 3600 s"));
    QVERIFY(label->isVisible());
    QCOMPARE(label->font().pointSizeF(), font.pointSizeF());
    const QRect bar = main.menuBar()->rect();
    // The menu bar places it once the events are through.
    QTRY_VERIFY(bar.contains(label->geometry()));
    QVERIFY(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()));
    const int textEnd = label->geometry().left() + label->contentsRect().right();
    QVERIFY2(textEnd < bar.right(), "a margin after the text");
}

QTEST_MAIN(TestCopyCommands)
#include "tst_copycommands.moc"
