// Where the keyboard is in the main window, as a user who never takes the mouse meets it:
// back where it was, on the current record, after every kind of dialog; on the grid after the
// first run, the login and the unlock; and Enter on a record opens it for change.
#include "forms/RecordGrid.h"
#include "forms/SearchBox.h"
#include "mainwin/MainWindow.h"
#include "recorddialogs/RecordDialog.h"
#include "support/MainTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <memory>

using tessarind::forms::RecordGrid;
using tessarind::mainwin::Main;
using tessarind::recorddialogs::RecordDialog;
using tessarind::testing::child;
using tessarind::testing::openForm;
using tessarind::testing::trigger;

namespace {

const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n"
                           "[Web]\nNumber=3\n"
                           "SN1=Bank\nSA1=bank.example\nUN1=ann\nPW1=p1\nNC1=\n"
                           "SN2=Shop\nSA2=shop.example\nUN2=ann\nPW2=p2\nNC2=\n"
                           "SN3=Club\nSA3=club.example\nUN3=ann\nPW3=p3\nNC3=\n";

// The visible button of that name in any window of the program: the open dialog's.
QPushButton* visibleButton(const char* name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (auto* button : window->findChildren<QPushButton*>(QLatin1String(name))) {
            if (button->isVisible())
                return button;
        }
    }
    return nullptr;
}

// Where the keyboard was when the dialog opened: on the grid, or in the search box.
enum class Before { Grid, SearchBox };

} // namespace

Q_DECLARE_METATYPE(Before)

class TestKeyboardFocus : public QObject {
    Q_OBJECT
private slots:
    void focusReturnsAfterEveryDialog_data();
    void focusReturnsAfterEveryDialog();
    void theGridHasTheKeyboardAfterTheLogin_data();
    void theGridHasTheKeyboardAfterTheLogin();
    void enterOpensTheRecordForChange_data();
    void enterOpensTheRecordForChange();
};

void TestKeyboardFocus::focusReturnsAfterEveryDialog_data() {
    QTest::addColumn<Before>("before");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("typed"); // into the dialog's first box before the button
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("onTheGrid"); // where the keyboard is afterwards
    const Before grid = Before::Grid;
    QTest::newRow("add cancelled")
        << grid << QByteArray("cmdNewEntry") << QString() << QByteArray("cmdCancel") << true;
    QTest::newRow("add saved") << grid << QByteArray("cmdNewEntry") << QStringLiteral("Pool")
                               << QByteArray("cmdAdd") << true;
    QTest::newRow("change cancelled")
        << grid << QByteArray("ChangeEnt") << QString() << QByteArray("cmdCancel") << true;
    QTest::newRow("change saved") << grid << QByteArray("ChangeEnt") << QStringLiteral("x")
                                  << QByteArray("cmdAdd") << true;
    QTest::newRow("delete answered No")
        << grid << QByteArray("DeleteEntry") << QString() << QByteArray("CmdNo") << true;
    QTest::newRow("delete answered Yes")
        << grid << QByteArray("DeleteEntry") << QString() << QByteArray("cmdYes") << true;
    QTest::newRow("user profile cancelled")
        << grid << QByteArray("chgUsrProf") << QString() << QByteArray("cmdCancel") << true;
    QTest::newRow("About box closed")
        << grid << QByteArray("About") << QString() << QByteArray("OK") << true;
    // From the search box: back in it, unless the add showed every record and so ended it.
    QTest::newRow("change cancelled from the search box")
        << Before::SearchBox << QByteArray("ChangeEnt") << QString() << QByteArray("cmdCancel")
        << false;
    QTest::newRow("add saved from the search box")
        << Before::SearchBox << QByteArray("cmdNewEntry") << QStringLiteral("Pool")
        << QByteArray("cmdAdd") << true;
}

// The dialog is opened on the middle record; once it is gone, the keys act where the user
// was: Down and Up move the record in the grid (not the tab strip's tab), letters filter in
// the search box.
void TestKeyboardFocus::focusReturnsAfterEveryDialog() {
    QFETCH(Before, before);
    QFETCH(QByteArray, command);
    QFETCH(QString, typed);
    QFETCH(QByteArray, button);
    QFETCH(bool, onTheGrid);

    auto running = tessarind::testing::loggedInMain(kStore);
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    RecordGrid* grid = main.currentGrid();
    QVERIFY(grid != nullptr);
    grid->setCurrentRow(2);
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    auto* search = child<tessarind::forms::SearchBox>(&main, "SearchBox");
    if (before == Before::SearchBox) {
        main.Search_Click();
        QTest::keyClicks(search, QStringLiteral("o"));
        QTRY_COMPARE(QApplication::focusWidget(), search);
    }
    auto* tabs = child<QTabBar>(&main, "TabStrip1");
    const int tab = tabs->currentIndex();

    QVERIFY(trigger(main, command.constData()));
    QPushButton* finish = visibleButton(button.constData());
    QVERIFY(finish != nullptr);
    QVERIFY(!main.isEnabled());
    if (!typed.isEmpty()) {
        auto* box = finish->window()->findChildren<QLineEdit*>().first();
        box->setFocus();
        QTest::keyClicks(box, typed);
    }
    QTest::mouseClick(finish, Qt::LeftButton);
    QTRY_VERIFY(main.isEnabled());

    if (!onTheGrid) {
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QTest::keyClicks(search, QStringLiteral("p"));
        QCOMPARE(grid->filter(), QStringLiteral("op"));
        return;
    }
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    const int row = grid->currentRow();
    QVERIFY(row >= 1);
    const bool down = row < grid->rows() - 1;
    QTest::keyClick(QApplication::focusWidget(), down ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(grid->currentRow(), down ? row + 1 : row - 1);
    QCOMPARE(tabs->currentIndex(), tab);
}

void TestKeyboardFocus::theGridHasTheKeyboardAfterTheLogin_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("first run") << QStringLiteral("first run");
    QTest::newRow("login") << QStringLiteral("login");
    QTest::newRow("unlock") << QStringLiteral("unlock");
}

// Whichever form let the user in, the keyboard is on the grid; Tab still reaches the tab
// strip.
void TestKeyboardFocus::theGridHasTheKeyboardAfterTheLogin() {
    QFETCH(QString, way);
    std::unique_ptr<tessarind::testing::RunningMain> running;
    if (way == QStringLiteral("first run")) {
        running = std::make_unique<tessarind::testing::RunningMain>();
        running->main = std::make_unique<Main>(running->folder.path(),
                                               tessarind::testing::testServices(running->messages));
        running->main->Form_Load();
        QVERIFY(tessarind::testing::createUser(*running->main, QStringLiteral("Ann"),
                                               QStringLiteral("pw")));
        QTRY_VERIFY(running->main->isVisible());
    } else {
        running = tessarind::testing::loggedInMain(kStore);
        QVERIFY(running != nullptr);
    }
    Main& main = *running->main;
    if (way == QStringLiteral("unlock")) {
        QVERIFY(trigger(main, "Lock"));
        QVERIFY(main.isLocked());
        QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
        QTRY_VERIFY(!main.isLocked());
    }
    QTRY_COMPARE(QApplication::focusWidget(), main.currentGrid());
    QTest::keyClick(main.currentGrid(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QTabBar>(&main, "TabStrip1"));
}

void TestKeyboardFocus::enterOpensTheRecordForChange_data() {
    QTest::addColumn<QString>("store");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("opened"); // the record the change dialog works on; 0 for none
    const QString records = QString::fromStdString(kStore);
    QTest::newRow("Enter on a record") << records << int(Qt::Key_Return) << QString() << 2;
    QTest::newRow("keypad Enter") << records << int(Qt::Key_Enter) << QString() << 2;
    // Under a filter the record shown is the one opened.
    QTest::newRow("a filtered record")
        << records << int(Qt::Key_Return) << QStringLiteral("club") << 3;
    QTest::newRow("a filter that shows none")
        << records << int(Qt::Key_Return) << QStringLiteral("none such") << 0;
    QTest::newRow("a grid without records") << QStringLiteral("[General]\nUName=Ann\nPWord=pw\n")
                                            << int(Qt::Key_Return) << QString() << 0;
}

void TestKeyboardFocus::enterOpensTheRecordForChange() {
    QFETCH(QString, store);
    QFETCH(int, key);
    QFETCH(QString, filter);
    QFETCH(int, opened);
    auto running = tessarind::testing::loggedInMain(store.toStdString());
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    RecordGrid* grid = main.currentGrid();
    if (grid->rows() > 2)
        grid->setCurrentRow(2);
    if (!filter.isEmpty())
        grid->setFilter(filter);
    grid->setFocus();

    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(grid, static_cast<Qt::Key>(key), modifiers);
    RecordDialog* dialog = openForm<RecordDialog>(main);
    if (opened == 0) {
        QVERIFY(dialog == nullptr);
        QVERIFY(main.isEnabled());
        return;
    }
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->purpose(), RecordDialog::Purpose::Change);
    QCOMPARE(dialog->ValofN, QString::number(opened));
    QVERIFY(running->messages->all().isEmpty());
}

QTEST_MAIN(TestKeyboardFocus)
#include "tst_keyboardfocus.moc"
