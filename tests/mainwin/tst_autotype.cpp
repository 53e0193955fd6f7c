// Auto-type's rules in the main window, over a keyboard that writes down what would be typed:
// which records it types, the sequence from the options, the window it waits for, the focus
// moving away in the middle, the program's own windows, and the global shortcut while locked.
#include "forms/RecordGrid.h"
#include "mainwin/MainWindow.h"
#include "platform/qt/GlobalShortcut.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"
#include "support/RecordingKeyboard.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using tessarind::mainwin::Main;
using tessarind::testing::menuAction;
using tessarind::testing::RecordingKeyboard;

namespace {

// Arbitrary handles that only have to differ from one another. None is 0, because
// noWindowTakesTheKeys uses 0 for there being no window to go back to.
constexpr tessarind::platform::DesktopWindow kBrowser = 7;
constexpr tessarind::platform::DesktopWindow kOther = 8;
constexpr tessarind::platform::DesktopWindow kOurs = 9;

// Test-only dummy secrets. The second web site has neither user name nor password.
const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n"
                           "[Web]\nNumber=3\n"
                           "SN1=Shop\nSA1=https://shop.example\nUN1=ann\nPW1=s\xc3\xa4-1\nNC1=\n"
                           "SN2=Empty\nSA2=empty.example\nUN2=\nPW2=\nNC2=\n"
                           "SN3=Bank\nSA3=bank.example\nUN3=bob\nPW3=b-2\nNC3=\n"
                           "[Misc]\nNumber=1\nMN1=Door\nIn1=i\nMI1=\nMIn1=\nInf1=\nNC1=\n";

// One logged-in program together with the keyboard it types on. The keyboard is shared: the test
// changes its windows and titles and reads `typed`, while the main window writes to it. `running`
// is declared last, so it is destroyed first, while the struct still holds the keyboard.
struct Typing {
    std::shared_ptr<RecordingKeyboard> keyboard = std::make_shared<RecordingKeyboard>();
    std::unique_ptr<tessarind::testing::RunningMain> running;

    // `options` is appended to the [Options] section as it stands, so it must be whole key=value
    // lines, each with its newline. The browser starts as both the previous and the active window,
    // so a test that changes neither has its target in front from the start. A failed start leaves
    // `running` null, which is why each test checks it before it calls main().
    explicit Typing(const std::string& options = {}) {
        keyboard->previous = kBrowser;
        keyboard->active = kBrowser;
        keyboard->own = {kOurs};
        running = tessarind::testing::loggedInMain(
            kStore + "[Options]\nAutoTypeShortcut=Ctrl+Alt+Y\n" + options, QStringLiteral("pw"),
            [this](tessarind::mainwin::MainServices& services) { services.keyboard = keyboard; });
    }
    Main& main() const { return *running->main; }
    // Records count from 1, as row 0 of the grid is the header. The tab comes first: selecting it
    // fills the grid again and moves the current cell to the last record, which would undo an
    // earlier choice.
    void select(int record) const {
        tessarind::testing::clickTab(main(), 0);
        main().grid(tessarind::records::webCategory()).setCurrentCell(record, 0);
    }
    // Stands in for a real key press: one press is left waiting on the keyboard and the shortcut
    // object is told to read its events at once, so whatever follows directly from the press has
    // happened when this returns.
    void pressShortcut() const {
        keyboard->presses = 1;
        main().findChild<tessarind::platform::GlobalShortcut*>()->readEvents();
    }
};

// The chooser on screen: a window of its own, not a child of the main window.
QWidget* visibleChooser() {
    // Visibility counts as well as the name, since a chooser that is closed but not yet deleted is
    // still among the top-level widgets.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("AutoTypeChooser") && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

class TestAutoType : public QObject {
    Q_OBJECT

private slots:
    void typesTheSequenceIntoThePreviousWindow_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("record");
        QTest::addColumn<QByteArray>("typed");
        QTest::newRow("default sequence")
            << QString() << 1 << QByteArray("ann<Tab>s\xc3\xa4-1<Enter>");
        // `{{}` types an opening brace and `{}}` a closing one, and the delay leaves no trace in
        // what was typed. Record 3 therefore gives `{`, bob, `}`, a blank and b-2, with no Enter,
        // as this sequence names none.
        QTest::newRow("own sequence with text and braces")
            << "AutoTypeSequence={{}{USERNAME}{}} {DELAY=10}{PASSWORD}\n"
            << 3 << QByteArray("{bob} b-2");
        QTest::newRow("neither user name nor password: nothing") << QString() << 2 << QByteArray();
    }
    void typesTheSequenceIntoThePreviousWindow() {
        QFETCH(QString, options);
        QFETCH(int, record);
        QFETCH(QByteArray, typed);
        Typing typing(options.toStdString());
        QVERIFY(typing.running != nullptr);
        typing.select(record);
        QAction* command = menuAction(typing.main(), "TypeUserPass");
        QVERIFY(command->isEnabled());
        command->trigger();
        // Where nothing is expected, this holds at once, before a wrong keystroke could arrive.
        // The short wait and the second comparison catch keys that come late or follow the
        // expected ones.
        QTRY_VERIFY(QByteArray::fromStdString(typing.keyboard->typed) == typed);
        QTest::qWait(50);
        QVERIFY(QByteArray::fromStdString(typing.keyboard->typed) == typed);
        QVERIFY(typing.running->messages->all().isEmpty());
    }

    void miscellaneousRecordsAreNotTyped() {
        Typing typing;
        QVERIFY(typing.running != nullptr);
        // Tab 2 holds the miscellaneous records. The store has one, Door, so the command is
        // disabled because of the category and not for want of a record.
        tessarind::testing::clickTab(typing.main(), 2);
        QVERIFY(!menuAction(typing.main(), "TypeUserPass")->isEnabled());
    }

    // Each case moves the focus after the first step, or never lets the window come back.
    void stopsWhereTheFocusIsNotTheWindow_data() {
        QTest::addColumn<int>("movedTo");
        QTest::addColumn<QString>("told");
        QTest::newRow("another window")
            << int(kOther) << "The focus moved to another window: typing stopped.";
        // The program's own window counts as another window here: the typing stops with the same
        // message instead of going on into the program.
        QTest::newRow("our own window")
            << int(kOurs) << "The focus moved to another window: typing stopped.";
    }
    void stopsWhereTheFocusIsNotTheWindow() {
        QFETCH(int, movedTo);
        QFETCH(QString, told);
        Typing typing;
        QVERIFY(typing.running != nullptr);
        typing.select(1);
        // Runs after a step has been typed. With the default sequence the first step is the user
        // name, so the focus is gone before the Tab, and `ann` is all that the keyboard has at the
        // end.
        typing.keyboard->afterStep = [&typing, movedTo] {
            typing.keyboard->active = static_cast<tessarind::platform::DesktopWindow>(movedTo);
        };
        menuAction(typing.main(), "TypeUserPass")->trigger();
        QTRY_COMPARE(typing.running->messages->texts(), QStringList{told});
        QVERIFY(typing.keyboard->typed == "ann");
    }

    void noWindowTakesTheKeys() {
        Typing typing;
        QVERIFY(typing.running != nullptr);
        typing.select(1);
        // With no previous window there is nothing to wait for, so the message is there as soon as
        // the command returns and is compared without a retry.
        typing.keyboard->previous = 0;
        menuAction(typing.main(), "TypeUserPass")->trigger();
        QCOMPARE(typing.running->messages->texts(),
                 QStringList{"No window took the keys: nothing was typed."});
        // The window before never comes back within the wait.
        typing.keyboard->previous = kBrowser;
        // Now there is a window to go back to, but another one stays active. The refusal comes
        // only after the program's own wait, hence the longer timeout; the count is 2 because the
        // first message is still in the list.
        typing.keyboard->active = kOther;
        menuAction(typing.main(), "TypeUserPass")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(typing.running->messages->all().size(), 2, 5000);
        QVERIFY(typing.keyboard->typed.empty());
    }

    void shortcutTypesByTitle() {
        Typing typing;
        QVERIFY(typing.running != nullptr);
        // In one of our own windows it does nothing, whatever the title.
        typing.keyboard->active = kOurs;
        // The title holds the address of record 3, which would be typed in a foreign window, so
        // silence here can only come from the window being the program's own.
        typing.keyboard->titles[kOurs] = "bank.example";
        typing.pressShortcut();
        QTest::qWait(50);
        QVERIFY(typing.keyboard->typed.empty());
        QVERIFY(typing.running->messages->all().isEmpty());

        typing.keyboard->active = kBrowser;
        typing.keyboard->titles[kBrowser] = "Nothing here";
        typing.pressShortcut();
        QCOMPARE(typing.running->messages->texts(),
                 QStringList{"No record matches the window \"Nothing here\"."});

        typing.keyboard->titles[kBrowser] = "Log in - www.bank.example";
        typing.pressShortcut();
        QTRY_VERIFY(typing.keyboard->typed == "bob<Tab>b-2<Enter>");
    }

    // A title that names two records by name offers both; the filter picks one, Enter types it.
    void chooserTypesTheChosenRecord() {
        Typing typing;
        QVERIFY(typing.running != nullptr);
        // Names records 1 and 3 but holds the address of neither, so the program has to ask.
        typing.keyboard->titles[kBrowser] = "Shop or Bank?";
        typing.pressShortcut();
        QTRY_VERIFY(visibleChooser() != nullptr);
        auto* filter = visibleChooser()->findChild<QLineEdit*>("txtFilter");
        QVERIFY(filter != nullptr);
        // The filter ignores case: `BAN` leaves Bank and drops Shop, so Enter types record 3.
        QTest::keyClicks(filter, "BAN");
        QTest::keyClick(filter, Qt::Key_Return);
        QTRY_VERIFY(typing.keyboard->typed == "bob<Tab>b-2<Enter>");
        QVERIFY(visibleChooser() == nullptr);
    }

    // The chooser shows record names: a lock closes it like the program's other windows, and
    // neither the lock nor the unlock types anything.
    void lockClosesTheChooser() {
        Typing typing;
        QVERIFY(typing.running != nullptr);
        Main& main = typing.main();
        typing.keyboard->titles[kBrowser] = "Shop or Bank?";
        typing.pressShortcut();
        QTRY_VERIFY(visibleChooser() != nullptr);
        // Becomes null when the chooser is deleted, so the checks below can tell a hidden chooser
        // from a deleted one without touching freed memory.
        QPointer<QWidget> chooser = visibleChooser();
        main.lockRequested(Main::LockCause::Command);
        QTRY_VERIFY(main.isLocked());
        QVERIFY(chooser.isNull() || !chooser->isVisible());
        // A chooser that is hidden but not yet deleted can still be sent an Enter. It must not
        // choose a record any more, which the empty `typed` at the end confirms.
        if (chooser)
            QTest::keyClick(chooser->findChild<QLineEdit*>("txtFilter"), Qt::Key_Return);
        QTRY_VERIFY(chooser.isNull());
        QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
        QTest::qWait(50);
        QVERIFY(typing.keyboard->typed.empty());
        QVERIFY(visibleChooser() == nullptr);
    }

    // A press while locked is kept, not dropped: nothing is typed until the login succeeds, and
    // then the record that fits the window's title follows without a second press.
    void shortcutWhileLockedTypesAfterTheUnlock() {
        Typing typing;
        QVERIFY(typing.running != nullptr);
        Main& main = typing.main();
        main.lockRequested(Main::LockCause::Command);
        QTRY_VERIFY(main.isLocked());
        typing.keyboard->titles[kBrowser] = "shop.example";
        typing.pressShortcut();
        QTest::qWait(50);
        QVERIFY(typing.keyboard->typed.empty());
        QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
        QTRY_VERIFY(typing.keyboard->typed == "ann<Tab>s\xc3\xa4-1<Enter>");
    }
};

QTEST_MAIN(TestAutoType)
#include "tst_autotype.moc"
