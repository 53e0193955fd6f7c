// The real programs in a real X session, typed at as a user types: a first run that creates
// the user, a second run that logs in, a third that adds a web site, and each time the folder back
// at rest with a store that deciphers to what was typed; the search box's keys, which a real X
// server treats otherwise than the offscreen platform; and the keyboard back on the grid after a
// dialog. Skipped where no virtual X server or xdotool is installed.
#include "support/BuiltPrograms.h"
#include "support/FolderSnapshot.h"
#include "support/TestProgramFolder.h"
#include "support/VirtualDesktop.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>
#include <memory>

using tessarind::testing::TestProgramFolder;
using tessarind::testing::VirtualDesktop;

class DesktopSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!VirtualDesktop::isAvailable())
            QSKIP("needs Xvfb and xdotool");
        QVERIFY(desktop_.start());
    }

    void firstRunThenLogin() {
        TestProgramFolder folder;
        std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));

        // First run: name, password, confirmation, Enter.
        auto program = start(folder);
        const QString newUser = waitForWindow(QStringLiteral("^New user$"));
        QVERIFY(!newUser.isEmpty());
        focus(newUser);
        xdo({"type", "--delay", "50", "Robin"});
        xdo({"key", "--delay", "50", "Tab"});
        xdo({"type", "--delay", "50", "pw 1"});
        xdo({"key", "--delay", "50", "Tab"});
        xdo({"type", "--delay", "50", "pw 1"});
        xdo({"key", "Return"});
        exitThroughTheMenu();
        QVERIFY(program->waitForFinished(10000));
        QVERIFY(folder.isAtRest());
        const std::string firstStore = folder.decipheredStore();
        QVERIFY(firstStore.find("UName=Robin\n") != std::string::npos);
        QVERIFY(firstStore.find("PWord=pw 1\n") != std::string::npos);

        // Second run: the login form takes the password; nothing is written. Without a window
        // manager nothing names the active window, and the program prints nothing about it.
        program = start(folder);
        logInAs("pw 1");
        exitThroughTheMenu();
        QVERIFY(program->waitForFinished(10000));
        QVERIFY(folder.isAtRest());
        QVERIFY(folder.decipheredStore() == firstStore);
        const QByteArray printed = program->readAllStandardError();
        QVERIFY2(!printed.contains("_NET_ACTIVE_WINDOW"), printed.constData());

        // Third run: a web site added through Account, New, as typed.
        program = start(folder);
        logInAs("pw 1");
        const QString main = waitForWindow(QStringLiteral("^Tessarind \\| Robin$"));
        QVERIFY(!main.isEmpty());
        focus(main);
        xdo({"key", "ctrl+n"});
        const QString add = waitForWindow(QStringLiteral("^Add new account$"));
        QVERIFY(!add.isEmpty());
        focus(add);
        for (const char* typed : {"Bank", "bank.example.org", "robin", "s3 cret", "s3 cret"}) {
            xdo({"type", "--delay", "50", typed});
            xdo({"key", "--delay", "50", "Tab"});
        }
        xdo({"type", "--delay", "50", "main account"});
        xdo({"key", "Return"});
        // Keys typed while a save waits are dropped: exit once the dialog is gone.
        QVERIFY(waitForWindowGone(QStringLiteral("^Add new account$")));
        exitThroughTheMenu();
        QVERIFY(program->waitForFinished(10000));
        QVERIFY(folder.isAtRest());
        const std::string withSite = folder.decipheredStore();
        for (const char* line : {"Number=1\n", "SN1=Bank\n", "SA1=http://bank.example.org\n",
                                 "UN1=robin\n", "PW1=s3 cret\n", "NC1=main account\n"})
            QVERIFY2(withSite.find(line) != std::string::npos, line);
    }

    // A line edit on X11 takes Ctrl+U for its own (it erases the line): the search box hands
    // it to the menu, and the filter it holds still chooses the record that Ctrl+C changes.
    void searchBoxHandsMenuKeysToTheMenu() {
        TestProgramFolder folder;
        folder.writeStore("[General]\nUName=Robin\nPWord=pw 1\n[Web]\nNumber=2\n"
                          "SN1=Bank\nSA1=bank.example\nUN1=robin\nPW1=p1\nNC1=\n"
                          "SN2=Shop\nSA2=shop.example\nUN2=robin\nPW2=p2\nNC2=\n");
        std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));
        auto program = start(folder);
        logInAs("pw 1");
        const QString main = waitForWindow(QStringLiteral("^Tessarind \\| Robin$"));
        QVERIFY(!main.isEmpty());
        focus(main);
        xdo({"key", "ctrl+f"});
        xdo({"type", "--delay", "50", "ban"});

        xdo({"key", "ctrl+u"});
        const QString profile = waitForWindow(QStringLiteral("^Change user profile$"));
        QVERIFY2(!profile.isEmpty(), "Ctrl+U did not reach the menu");
        focus(profile);
        xdo({"key", "alt+c"});
        QVERIFY(waitForWindowGone(QStringLiteral("^Change user profile$")));

        // Back in the box, still filtered to the bank: Ctrl+C changes record 1, not the last.
        focus(main);
        xdo({"key", "ctrl+c"});
        const QString change = waitForWindow(QStringLiteral("^Change account information$"));
        QVERIFY(!change.isEmpty());
        focus(change);
        xdo({"key", "End"});
        xdo({"type", "--delay", "50", " two"});
        xdo({"key", "Return"});
        QVERIFY(waitForWindowGone(QStringLiteral("^Change account information$")));
        exitThroughTheMenu();
        QVERIFY(program->waitForFinished(10000));
        QVERIFY(folder.isAtRest());
        const std::string store = folder.decipheredStore();
        QVERIFY(store.find("SN1=Bank two\n") != std::string::npos);
        QVERIFY(store.find("SN2=Shop\n") != std::string::npos);
    }

    // After a change dialog is cancelled the keyboard is back on the grid: Down moves to the
    // next record (on the tab strip it would do nothing), and the next Ctrl+C changes that one.
    void downAfterACancelledChangeMovesToTheNextRecord() {
        TestProgramFolder folder;
        folder.writeStore("[General]\nUName=Robin\nPWord=pw 1\n[Web]\nNumber=2\n"
                          "SN1=Bank\nSA1=bank.example\nUN1=robin\nPW1=p1\nNC1=\n"
                          "SN2=Shop\nSA2=shop.example\nUN2=robin\nPW2=p2\nNC2=\n");
        std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));
        auto program = start(folder);
        logInAs("pw 1");
        const QString main = waitForWindow(QStringLiteral("^Tessarind \\| Robin$"));
        QVERIFY(!main.isEmpty());
        focus(main);
        // The fill made the last record current: up to the first.
        xdo({"key", "Up"});
        xdo({"key", "ctrl+c"});
        const QString change = QStringLiteral("^Change account information$");
        QVERIFY(!waitForWindow(change).isEmpty());
        focus(waitForWindow(change));
        xdo({"key", "alt+c"});
        QVERIFY(waitForWindowGone(change));

        focus(main);
        xdo({"key", "Down"});
        xdo({"key", "ctrl+c"});
        const QString again = waitForWindow(change);
        QVERIFY(!again.isEmpty());
        focus(again);
        xdo({"key", "End"});
        xdo({"type", "--delay", "50", " two"});
        xdo({"key", "Return"});
        QVERIFY(waitForWindowGone(change));
        exitThroughTheMenu();
        QVERIFY(program->waitForFinished(10000));
        QVERIFY(folder.isAtRest());
        const std::string store = folder.decipheredStore();
        QVERIFY(store.find("SN1=Bank\n") != std::string::npos);
        QVERIFY(store.find("SN2=Shop two\n") != std::string::npos);
    }

    // A second start while the first waits at its login form under another program's window:
    // the login form comes to the top, the second start ends at once, and no file of the
    // folder changes. The window carries the class that the installed entry names.
    void aSecondStartRaisesTheRunningWindow() {
        const QString xmessage = QStandardPaths::findExecutable(QStringLiteral("xmessage"));
        if (xmessage.isEmpty() || !VirtualDesktop::canListWindows())
            QSKIP("needs xmessage and xwininfo (x11-utils)");
        TestProgramFolder folder;
        folder.writeStore("[General]\nUName=Robin\nPWord=pw 1\n");
        std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));
        auto first = start(folder);
        const QString login = waitForWindow(QStringLiteral("^Identification$"));
        QVERIFY(!login.isEmpty());
        QVERIFY(windowLine(login).contains(QStringLiteral("(\"Tessarind\" \"Tessarind\")")));

        auto other = desktop_.run(xmessage, {"-geometry", "600x400+0+0", "another program"});
        const QString otherWindow = waitForWindow(QStringLiteral("^xmessage$"));
        QVERIFY(!otherWindow.isEmpty());
        QTRY_VERIFY(isAbove(otherWindow, login));

        const auto before = tessarind::testing::folderSnapshot(folder.path());
        auto second = start(folder);
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_VERIFY(isAbove(login, otherWindow));
        QVERIFY(tessarind::testing::folderSnapshot(folder.path()) == before);

        other->kill();
        other->waitForFinished();
        first->terminate();
        QVERIFY(first->waitForFinished(10000));
        QVERIFY(folder.isAtRest());
    }

    // Last, as it ends the X server: the display going away (a logout, a crashed server)
    // ends the program from inside its toolkit, and the store is closed all the same.
    void displayLostClosesTheStore() {
        TestProgramFolder folder;
        const std::string stored = "[General]\nUName=Robin\nPWord=pw 1\n";
        folder.writeStore(stored);
        std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));
        auto program = start(folder);
        QVERIFY(!waitForWindow(QStringLiteral("^Identification$")).isEmpty());
        desktop_.kill();
        QVERIFY(program->waitForFinished(10000));
        QVERIFY(folder.isAtRest());
        QVERIFY(folder.decipheredStore() == stored);
    }

private:
    std::unique_ptr<QProcess> start(const TestProgramFolder& folder) {
        return desktop_.run(QString::fromStdString(folder.file("Tessarind").string()));
    }

    QString xdo(const QStringList& arguments) { return desktop_.xdo(arguments); }
    void focus(const QString& window) { desktop_.focus(window); }
    QString waitForWindow(const QString& title) { return desktop_.waitForWindow(title); }
    bool waitForWindowGone(const QString& title) { return desktop_.waitForWindowGone(title); }

    // Where `window` (an id as xdotool prints it) stands in `lines`; -1 when it is not there.
    static qsizetype lineOf(const QStringList& lines, const QString& window) {
        const QString id = QStringLiteral("0x%1 ").arg(window.toULongLong(), 0, 16);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().startsWith(id))
                return i;
        }
        return -1;
    }

    // xwininfo's line for `window`: its name, class and place.
    QString windowLine(const QString& window) const {
        const QStringList lines = desktop_.topLevelWindows();
        const qsizetype line = lineOf(lines, window);
        return line >= 0 ? lines[line] : QString();
    }

    // True when `upper` lies above `lower` in the stacking order.
    bool isAbove(const QString& upper, const QString& lower) const {
        const QStringList lines = desktop_.topLevelWindows();
        const qsizetype up = lineOf(lines, upper);
        const qsizetype down = lineOf(lines, lower);
        return up >= 0 && down >= 0 && up < down;
    }

    void logInAs(const char* password) {
        const QString login = waitForWindow(QStringLiteral("^Identification$"));
        QVERIFY(!login.isEmpty());
        focus(login);
        xdo({"type", "--delay", "50", password});
        xdo({"key", "Return"});
    }

    void exitThroughTheMenu() {
        const QString main = waitForWindow(QStringLiteral("^Tessarind \\| Robin$"));
        QVERIFY(!main.isEmpty());
        focus(main);
        xdo({"key", "alt+f"});
        xdo({"key", "x"});
    }

    VirtualDesktop desktop_;
};

QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "tst_desktopsession.moc"
