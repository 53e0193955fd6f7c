// Utilities, Options... (Ctrl+,) in a logged-in main window: one dialog over the disabled
// window, optionsChanged() after a save only, and the keyboard back on the grid after it.
#include "forms/RecordGrid.h"
#include "mainwin/MainWindow.h"
#include "records/Options.h"
#include "support/MainTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <string>

using tessarind::forms::RecordGrid;
using tessarind::mainwin::Main;
using tessarind::testing::child;
using tessarind::testing::trigger;

namespace {

const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN1=Bank\n";

QList<QDialog*> optionsDialogs(const Main& main) {
    return main.findChildren<QDialog*>(QStringLiteral("OptionsDialog"));
}

} // namespace

class TestOptionsCommand : public QObject {
    Q_OBJECT
private slots:
    void dialogOpensOverTheDisabledWindow_data();
    void dialogOpensOverTheDisabledWindow();
    void programEndClosesTheDialog();
};

void TestOptionsCommand::dialogOpensOverTheDisabledWindow_data() {
    QTest::addColumn<QByteArray>("button"); // none: Ctrl+, opens it and Escape cancels it
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("storedSeconds");
    QTest::newRow("OK") << QByteArray("cmdOK") << 1 << 25;
    QTest::newRow("Cancel") << QByteArray("cmdCancel") << 0 << 10;
    QTest::newRow("Ctrl+, then Escape") << QByteArray() << 0 << 10;
}

void TestOptionsCommand::dialogOpensOverTheDisabledWindow() {
    QFETCH(QByteArray, button);
    QFETCH(int, changes);
    QFETCH(int, storedSeconds);

    auto running = tessarind::testing::loggedInMain(kStore);
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    // What a listener reads when it hears the signal: the save is done by then.
    QList<int> heardSeconds;
    connect(&main, &Main::optionsChanged, &main, [&heardSeconds, &main] {
        heardSeconds.append(tessarind::records::readOptions(main.profile()).clipboardSeconds);
    });

    RecordGrid* grid = main.currentGrid();
    QVERIFY(grid != nullptr);
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    if (button.isEmpty())
        QTest::keyClick(grid, Qt::Key_Comma, Qt::ControlModifier);
    else
        QVERIFY(trigger(main, "ShowOptions"));
    QCOMPARE(optionsDialogs(main).size(), 1);
    const QPointer<QDialog> dialog = optionsDialogs(main).first();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isEnabled());
    QVERIFY(!main.isEnabled());
    // A second Options... while it is open opens no second dialog.
    QVERIFY(trigger(main, "ShowOptions"));
    QCOMPARE(optionsDialogs(main).size(), 1);

    auto* seconds = child<QSpinBox>(dialog, "spnClipboardSeconds");
    QVERIFY(seconds != nullptr);
    seconds->setValue(25);
    if (button.isEmpty())
        QTest::keyClick(seconds, Qt::Key_Escape);
    else
        QTest::mouseClick(child<QPushButton>(dialog, button.constData()), Qt::LeftButton);

    QCOMPARE(heardSeconds.size(), changes);
    if (changes > 0)
        QCOMPARE(heardSeconds.first(), storedSeconds);
    QVERIFY(main.isEnabled());
    QTRY_VERIFY(dialog.isNull());
    // The keyboard is back where it was.
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(tessarind::records::readOptions(main.profile()).clipboardSeconds, storedSeconds);
    // Committed: the store file itself holds the change, and only after OK.
    const std::string committed = running->folder.decipheredStore();
    QCOMPARE(committed.find("[Options]") != std::string::npos, changes > 0);
    if (changes > 0)
        QVERIFY(committed.find("\nClipboardSeconds=25\n") != std::string::npos);
    QVERIFY(running->messages->all().isEmpty());
}

void TestOptionsCommand::programEndClosesTheDialog() {
    auto running = tessarind::testing::loggedInMain(kStore);
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    QSignalSpy ended(&main, &Main::programEnded);
    QVERIFY(trigger(main, "ShowOptions"));
    const QPointer<QDialog> dialog = optionsDialogs(main).first();

    main.terminationRequested();
    QCOMPARE(ended.count(), 1);
    QVERIFY(dialog.isNull() || !dialog->isVisible());
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(running->folder.isAtRest());
}

QTEST_MAIN(TestOptionsCommand)
#include "tst_optionscommand.moc"
