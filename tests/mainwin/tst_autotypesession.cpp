// Auto-type in a real X session with a window manager: the real program types into windows
// of the test's own that write down what they receive. Type user name and password goes to
// the window that was active before, every character as it is stored; the global shortcut
// types the record a window's title names by its host at once and offers the chooser for a
// name; focus moved away stops the typing; a window of the program itself is never typed
// into. Skipped where no virtual X server, xdotool or openbox is installed.
#include "support/BuiltPrograms.h"
#include "support/TestProgramFolder.h"
#include "support/VirtualDesktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>

using tessarind::testing::TestProgramFolder;
using tessarind::testing::VirtualDesktop;

namespace {

// Twenty characters, among them some beyond ASCII and one beyond the keyboard's reach.
const QByteArray kShopPassword = "p\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80Xy7#kL2$mN9qR4&z";
const QString kMainTitle = QStringLiteral("^Tessarind \\| Robin$");
const QString kChooserTitle = QStringLiteral("^Type user name and password$");

std::string store(const std::string& options) {
    // The last record is the one selected after the login.
    return "[General]\nUName=Robin\nPWord=pw 1\n[Web]\nNumber=3\n"
           // Its name is in the main window's title.
           "SN1=Robin\nSA1=\nUN1=r1\nPW1=p1\nNC1=\n"
           "SN2=Bank\nSA2=bank.example\nUN2=bob\nPW2=b2\nNC2=\n"
           "SN3=Shop\nSA3=https://www.shop.example/login\nUN3=robin\nPW3=" +
           kShopPassword.toStdString() +
           "\nNC3=\n"
           "[Options]\nAutoTypeShortcut=Ctrl+Alt+Y\n" +
           options;
}

} // namespace

class AutoTypeSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!VirtualDesktop::isAvailable() ||
            QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            QSKIP("needs Xvfb, xdotool and openbox");
        QVERIFY(desktop_.start());
        windowManager_ = desktop_.run(QStringLiteral("openbox"));
        // The window manager is up once it counts the desktops (without one there are none).
        QTRY_VERIFY_WITH_TIMEOUT(xdo({"get_num_desktops"}).toInt() > 0, 30000);
        QVERIFY(windowManager_->state() == QProcess::Running);
    }

    void typesIntoThePreviousWindowAndByTitle() {
        const Target notes = target(QStringLiteral("Notes"));
        QVERIFY(!notes.window.isEmpty());
        TestProgramFolder folder;
        auto program = start(folder, store(""));
        const QString main = waitForWindow(kMainTitle);
        QVERIFY(!main.isEmpty());
        activate(main);
        QCOMPARE(xdo({"getactivewindow"}), main);

        // Ctrl+Shift+V on the selected record: the window before the program gets it all.
        const QByteArray expected = "robin\t" + kShopPassword + "\n";
        QElapsedTimer took;
        took.start();
        xdo({"key", "ctrl+shift+v"});
        QVERIFY2(waitForTyped(notes, expected.size()), received(notes).left(5).constData());
        qInfo("Ctrl+Shift+V to the last keystroke of a 20-character password: %lld ms",
              took.elapsed());
        QVERIFY(received(notes) == expected);

        // The shortcut in a window whose title holds the record's host: typed at once.
        const Target byHost = target(QStringLiteral("Welcome to shop.example"));
        QVERIFY(!byHost.window.isEmpty());
        activate(byHost.window);
        xdo({"key", "ctrl+alt+y"});
        QVERIFY(waitForTyped(byHost, expected.size()));
        QVERIFY(received(byHost) == expected);

        // Its name only: offered in the chooser, typed on Enter.
        const Target byName = target(QStringLiteral("Shop - Log in"));
        QVERIFY(!byName.window.isEmpty());
        activate(byName.window);
        xdo({"key", "ctrl+alt+y"});
        const QString chooser = waitForWindow(kChooserTitle);
        QVERIFY(!chooser.isEmpty());
        QVERIFY(received(byName).isEmpty());
        activate(chooser);
        xdo({"key", "Return"});
        QVERIFY(waitForTyped(byName, expected.size()));
        QVERIFY(received(byName) == expected);

        // Pressed in the program's own window, whose title names a record: nothing happens.
        xdo({"windowmap", "--sync", main});
        activate(main);
        xdo({"key", "ctrl+alt+y"});
        QTest::qWait(1000);
        QVERIFY(xdo({"search", "--onlyvisible", "--name", kChooserTitle}).isEmpty());
        QCOMPARE(xdo({"getactivewindow"}), main);
        for (const Target* other : {&notes, &byHost, &byName})
            QCOMPARE(received(*other).size(), expected.size());
        QVERIFY(program->state() == QProcess::Running);
    }

    void focusMovedAwayStopsTheTyping() {
        const Target first = target(QStringLiteral("First"));
        const Target second = target(QStringLiteral("Second"));
        QVERIFY(!first.window.isEmpty() && !second.window.isEmpty());
        activate(first.window);
        TestProgramFolder folder;
        auto program = start(folder, store("AutoTypeSequence={USERNAME}{DELAY=1500}{TAB}"
                                           "{PASSWORD}{ENTER}\n"));
        const QString main = waitForWindow(kMainTitle);
        QVERIFY(!main.isEmpty());
        activate(main);
        xdo({"key", "ctrl+shift+v"});
        QVERIFY(waitForTyped(first, 5));
        activate(second.window);
        // Told in a message, and nothing more typed anywhere.
        const QString told = waitForWindow(QStringLiteral("^Type user name and password$"));
        QVERIFY(!told.isEmpty());
        QTest::qWait(500);
        QCOMPARE(received(first), QByteArray("robin"));
        QVERIFY(received(second).isEmpty());
    }

private:
    struct Target {
        QString window;
        QString file;
        std::shared_ptr<QProcess> process;
    };

    Target target(const QString& title) {
        Target made;
        made.file = files_.filePath(QString::number(++targets_));
        made.process = desktop_.run(TESSARIND_TEST_KEY_RECORDER, {title, made.file});
        made.window = waitForWindow(QStringLiteral("^%1$").arg(QRegularExpression::escape(title)));
        return made;
    }

    static QByteArray received(const Target& target) {
        QFile file(target.file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool waitForTyped(const Target& target, qsizetype bytes) {
        QElapsedTimer waited;
        waited.start();
        while (received(target).size() < bytes) {
            if (waited.elapsed() > 15000)
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    std::unique_ptr<QProcess> start(const TestProgramFolder& folder, const std::string& plain) {
        folder.writeStore(plain);
        std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));
        auto program = desktop_.run(QString::fromStdString(folder.file("Tessarind").string()));
        const QString login = waitForWindow(QStringLiteral("^Identification$"));
        if (login.isEmpty())
            return program;
        activate(login);
        xdo({"type", "--delay", "50", "pw 1"});
        xdo({"key", "Return"});
        return program;
    }

    // Through the window manager, as a click on the window does.
    void activate(const QString& window) {
        xdo({"windowactivate", "--sync", window});
        QTest::qWait(300);
    }

    QString xdo(const QStringList& arguments) { return desktop_.xdo(arguments); }
    QString waitForWindow(const QString& title) { return desktop_.waitForWindow(title); }

    VirtualDesktop desktop_;
    std::unique_ptr<QProcess> windowManager_;
    QTemporaryDir files_;
    int targets_ = 0;
};

QTEST_GUILESS_MAIN(AutoTypeSessionTest)
#include "tst_autotypesession.moc"
