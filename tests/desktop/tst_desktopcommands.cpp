// The main window's desktop commands over a real store: Help (F1), the maker's site and the
// program group, with the platform layer's recording fakes and, for the menu files, the
// freedesktop backend writing into temporary XDG folders.
#include "DesktopFixture.h"
#include "platform/FreedesktopMenu.h"
#include "support/ScratchMount.h"

#include <QTest>

#include <fstream>

using tessarind::platform::ProgramStart;
using tessarind::platform::ShellOpenRequest;
using tessarind::platform::WindowStyle;
using tessarind::testing::DesktopFixture;
using tessarind::testing::ScratchMount;
using tessarind::testing::trigger;

namespace {

// Compared whole with the message box text, so each character counts. The adjacent literals join
// into one string, and each doubled backslash stands for one.
const QString kHelpFailure =
    QStringLiteral("Please make sure the file winhelp.exe is present in your Windows directory "
                   "and that path=c:\\windows exists in your autoexec.bat file");

// The five files of the group, by their paths under the XDG folders, with their contents.
std::map<std::string, std::string> menuFiles(const tessarind::platform::XdgFolders& xdg) {
    // Keyed by full path and kept sorted, so two snapshots compare with == by file names and
    // bytes; timestamps play no part.
    std::map<std::string, std::string> files;
    for (const auto& base : {xdg.dataHome, xdg.configHome}) {
        // The directory iterator throws on a folder that does not exist, so a base that was never
        // created just adds no files.
        if (!std::filesystem::exists(base))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            // The braces build the string from a pair of iterators, the empty one marking the end
            // of the stream. An empty file still gets its entry, with an empty string.
            files[entry.path().string()] = {std::istreambuf_iterator<char>(in), {}};
        }
    }
    return files;
}

} // namespace

// Each test builds its own DesktopFixture, starts it, triggers a window action by its object name
// and then reads what the recorders noted, so no test depends on another having run.
class TestDesktopCommands : public QObject {
    Q_OBJECT

private slots:
    void helpStartsTheViewerOnTheDocument();
    void helpWithoutAViewerTellsTheUser();
    void makersSiteGoesThroughTheShellOpen();
    void programGroupSendsTheCommands();
    void programGroupWritesTheMenu();
    void unwritableMenuIsReportedWithoutHarm();
};

void TestDesktopCommands::helpStartsTheViewerOnTheDocument() {
    DesktopFixture fixture("My Programs/Tessarind 1.02");
    // Makes the fake launcher accept this program; the next test leaves it out, and the same start
    // then fails.
    fixture.programs->installed.insert("xdg-open");
    QVERIFY(fixture.start());
    QVERIFY(trigger(*fixture.main, "Help"));
    QVERIFY(trigger(*fixture.main, "Help"));
    // The folder with its blanks and the file name are one argument; every use starts the
    // viewer again.
    const ProgramStart expected{"xdg-open",
                                {fixture.folderPath.string() + "/Tessarind.html"},
                                WindowStyle::MinimisedActivated};
    // A failed QCOMPARE returns from the test, so the indexing below is reached only with two
    // requests present.
    QCOMPARE(fixture.programs->requests.size(), std::size_t{2});
    QVERIFY(fixture.programs->requests[0] == expected);
    QVERIFY(fixture.programs->requests[1] == expected);
    QCOMPARE(fixture.messages->all().size(), 0);
    QCOMPARE(fixture.main->findChild<QAction*>("Help")->shortcut(), QKeySequence(Qt::Key_F1));
}

void TestDesktopCommands::helpWithoutAViewerTellsTheUser() {
    DesktopFixture fixture;
    QVERIFY(fixture.start());
    QVERIFY(trigger(*fixture.main, "Help"));
    // The failed attempt is recorded too: exactly one request means that Help tried no second
    // program before it told the user.
    QCOMPARE(fixture.programs->requests.size(), std::size_t{1});
    QCOMPARE(fixture.messages->all().size(), 1);
    const tessarind::forms::Message& message = fixture.messages->all().front();
    QCOMPARE(message.title, QStringLiteral("Error"));
    QCOMPARE(message.text, kHelpFailure);
    QCOMPARE(message.icon, QMessageBox::Warning);
    // The window goes on as before.
    QVERIFY(fixture.main->isEnabled());
    QVERIFY(!fixture.main->hasEnded());
}

void TestDesktopCommands::makersSiteGoesThroughTheShellOpen() {
    DesktopFixture fixture;
    QVERIFY(fixture.start());
    QVERIFY(trigger(*fixture.main, "VCSite"));
    QCOMPARE(fixture.shell->requests.size(), std::size_t{1});
    const ShellOpenRequest& request = fixture.shell->requests.front();
    QCOMPARE(request.ownerWindow, static_cast<std::uintptr_t>(fixture.main->winId()));
    QCOMPARE(request.operation, std::string("open"));
    QCOMPARE(request.file, std::string("www.example.org"));
    // The same digit goes out as text in the parameters and the directory, and as a number in the
    // show command.
    QCOMPARE(request.parameters, std::string("1"));
    QCOMPARE(request.directory, std::string("1"));
    QCOMPARE(request.showCommand, 1);
    QCOMPARE(fixture.messages->all().size(), 0);
}

void TestDesktopCommands::programGroupSendsTheCommands() {
    // The folder name holds the comma, parentheses and brackets that also delimit the commands, so
    // the paths below must arrive inside quotes and otherwise unchanged.
    DesktopFixture fixture("Tools, (old) [2]");
    QVERIFY(fixture.start());
    const std::string folder = fixture.folderPath.string();
    const std::vector<std::string> once{
        "[CreateGroup(Marrowind Software,marrowind.grp)]",
        "[ShowGroup(Marrowind Software, 1)]",
        "[AddItem(\"" + folder + "/Tessarind\",Tessarind)]",
        "[ShowGroup(Marrowind Software, 1)]",
        "[AddItem(\"" + folder + "/Tessarind.html\",Tessarind Help)]",
    };
    QVERIFY(trigger(*fixture.main, "MGroup"));
    QCOMPARE(fixture.programManager->allCommands(), once);
    // Three conversations, each on the program manager's topic, with the waits set and
    // reset, each closed before the next.
    QCOMPARE(fixture.programManager->conversations.size(), std::size_t{3});
    for (const auto& conversation : fixture.programManager->conversations) {
        QCOMPARE(conversation.topic, std::string("ProgMan|Progman"));
        QVERIFY(conversation.timeouts == (std::vector<std::chrono::seconds>{
                                             std::chrono::seconds(10), std::chrono::seconds(5)}));
        QVERIFY(conversation.closed);
    }
    // Of the five commands the first conversation carries only CreateGroup, which leaves four for
    // the other two; how those four are divided is not checked.
    QCOMPARE(fixture.programManager->conversations[0].commands.size(), std::size_t{1});

    QVERIFY(trigger(*fixture.main, "MGroup"));
    // A second use repeats the whole sequence, ten commands in all, rather than skipping a group
    // that was already made.
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    QCOMPARE(fixture.programManager->allCommands(), twice);

    QCOMPARE(fixture.main->GrName, QStringLiteral("Marrowind Software"));
    QCOMPARE(fixture.main->GPath, QStringLiteral("marrowind.grp"));
    // The item fields end up with the path and title of the help document, the last item added,
    // not those of the program.
    QCOMPARE(fixture.main->ItPa, QString::fromStdString(folder + "/Tessarind.html"));
    QCOMPARE(fixture.main->ItNa, QStringLiteral("Tessarind Help"));
    QCOMPARE(fixture.messages->all().size(), 0);
    QCOMPARE(fixture.main->findChild<QAction*>("MGroup")->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_P));
}

void TestDesktopCommands::programGroupWritesTheMenu() {
    QTemporaryDir xdgRoot;
    // Neither folder exists yet, so the backend has to create them.
    const tessarind::platform::XdgFolders xdg{xdgRoot.path().toStdString() + "/data",
                                              xdgRoot.path().toStdString() + "/config"};
    DesktopFixture fixture("Tools, (old) [2]", tessarind::platform::freedesktopProgramManager(xdg));
    // The program itself lies in the folder, as installed.
    const std::filesystem::path program = fixture.folderPath / "Tessarind";
    // The unnamed stream closes at the end of the statement, so the file is complete before its
    // mode is changed.
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    QVERIFY(fixture.start());

    QVERIFY(trigger(*fixture.main, "MGroup"));
    const auto first = menuFiles(xdg);
    QCOMPARE(first.size(), std::size_t{4});
    // The file name joins group and item titles in lower case with hyphens for blanks: "Marrowind
    // Software" and "Tessarind" give marrowind-software-tessarind. A missing name makes at()
    // throw, which fails the test.
    const std::string entry =
        first.at(xdg.dataHome.string() + "/applications/marrowind-software-tessarind.desktop");
    // The line breaks at both ends make this match a whole line, so extra arguments after the path
    // would fail it.
    QVERIFY(entry.find("\nExec=\"" + program.string() + "\"\n") != std::string::npos);
    const std::string help =
        first.at(xdg.dataHome.string() + "/applications/marrowind-software-tessarind-help.desktop");
    // The document is not a program, so its entry runs the viewer through env, with each argument
    // quoted separately.
    QVERIFY(help.find("\nExec=\"/usr/bin/env\" \"xdg-open\" \"" + fixture.folderPath.string() +
                      "/Tessarind.html\"\n") != std::string::npos);

    QVERIFY(trigger(*fixture.main, "MGroup"));
    // Using the command again must not add, drop or alter a file; rewriting one with the same
    // bytes would still pass.
    QVERIFY(menuFiles(xdg) == first);
    QCOMPARE(fixture.messages->all().size(), 0);
}

void TestDesktopCommands::unwritableMenuIsReportedWithoutHarm() {
    // One mebibyte of space. Declared before the fixture, the mount is destroyed after it.
    ScratchMount mount(1 << 20);
    if (!mount.isMounted())
        QSKIP("no scratch file system to make read-only");
    const tessarind::platform::XdgFolders xdg{mount.path() / "data", mount.path() / "config"};
    // A read-only mount stops root as well, which permission bits on a folder would not.
    QVERIFY(mount.setReadOnly(true));
    DesktopFixture fixture("Tessarind", tessarind::platform::freedesktopProgramManager(xdg));
    QVERIFY(fixture.start());
    // Read after the start, so that anything written while starting is already part of the
    // baseline.
    const std::string storeBefore = fixture.folder->read("Tessarind.ini");

    QVERIFY(trigger(*fixture.main, "MGroup"));
    // Every command was still sent, the user told once, and nothing else happened.
    QCOMPARE(fixture.programManager->allCommands().size(), std::size_t{5});
    // Comparing the whole list also proves that the five commands led to a single message.
    QCOMPARE(fixture.messages->texts(),
             QStringList{"The program group could not be put into the desktop's menu."});
    QVERIFY(!fixture.main->hasEnded());
    QVERIFY(fixture.main->isEnabled());
    QVERIFY(fixture.main->isVisible());
    // A different command must still work after the failure, and the store must keep its bytes
    // through both.
    QVERIFY(trigger(*fixture.main, "VCSite"));
    QCOMPARE(fixture.folder->read("Tessarind.ini"), storeBefore);
    QVERIFY(mount.setReadOnly(false));
}

// Creates the QApplication that the window needs. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDesktopCommands)
#include "tst_desktopcommands.moc"
