// The platform layer's desktop services on Linux: the shell open's targets, the program
// search and start, the help viewer's command, the Exec quoting, and the program manager's
// commands carried out as a freedesktop menu in temporary XDG folders.
#include "platform/DesktopEntry.h"
#include "platform/FreedesktopMenu.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramStarter.h"
#include "platform/Registry.h"
#include "platform/ShellOpen.h"
#include "support/BuiltPrograms.h"
#include "support/ScratchMount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <string>

using namespace tessarind::platform;
using tessarind::testing::ScratchMount;

namespace {

// A missing file reads as an empty string, so a test that expects empty content has to check first
// that the file exists.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The unnamed stream is destroyed at the end of its statement, so the file is written and closed
// before its mode is set to full rights for the owner alone.
void makeExecutable(const std::filesystem::path& file) {
    std::ofstream(file) << "#!/bin/sh\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

// Lists regular files only, as paths relative to the folder and sorted, since the iterator
// promises no order. Empty folders leave no trace in the list.
QStringList filesUnder(const std::filesystem::path& folder) {
    QStringList names;
    // The iterator throws on a folder that does not exist, and a test that expects no files may
    // never have had it created.
    if (!std::filesystem::exists(folder))
        return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            names << QString::fromStdString(
                std::filesystem::relative(entry.path(), folder).string());
    }
    names.sort();
    return names;
}

// A program folder whose path holds blanks, a comma, '%', parentheses and square brackets,
// with the program and the help document in it, and XDG folders of its own.
struct MenuFixture {
    QTemporaryDir dir;
    std::filesystem::path folder;
    XdgFolders xdg;

    MenuFixture() {
        const std::filesystem::path root = dir.path().toStdString();
        folder = root / "My Tools, 100% (new) [2]";
        std::filesystem::create_directories(folder);
        makeExecutable(folder / "Tessarind");
        std::ofstream(folder / "Tessarind.html") << "<html></html>";
        std::ofstream(folder / "Tessarind.svg") << "<svg/>";
        // Only named here, not created: the program manager has to make both folders itself.
        xdg = {root / "data", root / "config"};
    }

    // The order matters: the group is created before it is shown or given items, and other tests
    // pick commands out by index. The item paths are in quotes because the folder's name holds the
    // commands' own separators, the comma and the parentheses.
    std::vector<std::string> commands() const {
        return {"[CreateGroup(Marrowind Software,marrowind.grp)]",
                "[ShowGroup(Marrowind Software, 1)]",
                "[AddItem(\"" + folder.string() + "/Tessarind\",Tessarind)]",
                "[ShowGroup(Marrowind Software, 1)]",
                "[AddItem(\"" + folder.string() + "/Tessarind.html\",Tessarind Help)]"};
    }

    // Sends every command in one conversation; true when all were acknowledged.
    bool sendAll(DdeClient& client) const {
        if (!client.open("ProgMan|Progman"))
            return false;
        bool all = true;
        // execute() stands before && so that a refused command does not stop the later ones from
        // being sent.
        for (const std::string& command : commands())
            all = client.execute(command) && all;
        client.close();
        return all;
    }

    QStringList allFiles() const {
        QStringList files;
        for (const QString& name : filesUnder(xdg.dataHome))
            files << QStringLiteral("data/") + name;
        for (const QString& name : filesUnder(xdg.configHome))
            files << QStringLiteral("config/") + name;
        return files;
    }
};

} // namespace

// Tests that need outside tools or a scratch mount skip themselves where these are missing, so a
// run without failures may have covered less than all of them.
class TestDesktopPlatform : public QObject {
    Q_OBJECT

private slots:
    void openableTargetsAreValidUrls_data();
    void openableTargetsAreValidUrls();
    void programSearch();
    void realStarterStartsOnlyWhatExists();
    void helpViewerGetsTheDocumentAsOneArgument();
    void registryFindsAnInstalledSystemInformationProgram();
    void execArgumentsAreQuoted_data();
    void execArgumentsAreQuoted();
    void menuIsWrittenForAPathWithSeparators();
    void menuFilesPassTheDesktopValidators();
    void sendingAgainLeavesOneSubmenuWithTwoEntries();
    void entriesLaunchThroughGio();
    void unwritableMenuFolderRefusesTheCommands();
    void commandsOutsideAConversationOrGroupAreRefused();
};

void TestDesktopPlatform::openableTargetsAreValidUrls_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("opened");
    // Before a question mark the blank, the slash and the angle brackets are encoded, as %20, %2F,
    // %3C and %3E, while the @ stays.
    QTest::newRow("author mail") << "mailto:Marrowind Software/ Alex Example<alex@example.org>"
                                 << "mailto:Marrowind%20Software%2F%20Alex%20Example%3Calex@"
                                    "example.org%3E";
    QTest::newRow("person mail") << "mailto:Robin Sample<robin.sample@example.com>"
                                 << "mailto:Robin%20Sample%3Crobin.sample@example.com%3E";
    // The letter ë is two bytes in UTF-8, C3 AB, and each is encoded by itself.
    QTest::newRow("non-ASCII name")
        << QStringLiteral("mailto:Zoë<z@example.net>") << "mailto:Zo%C3%AB%3Cz@example.net%3E";
    // After the question mark only the blank changes: =, & and / stay as they are, though the
    // slash in the first row became %2F.
    QTest::newRow("headers keep their separators")
        << "mailto:a@example.org?subject=Hi there&body=x/y"
        << "mailto:a@example.org?subject=Hi%20there&body=x/y";
    // An existing escape is kept; encoding its percent sign again would give %2520.
    QTest::newRow("already encoded") << "mailto:a%20b@example.org"
                                     << "mailto:a%20b@example.org";
    QTest::newRow("web without scheme") << "www.example.org"
                                        << "http://www.example.org";
    QTest::newRow("web with scheme") << "https://example.org/a b"
                                     << "https://example.org/a b";
}

void TestDesktopPlatform::openableTargetsAreValidUrls() {
    QFETCH(QString, target);
    QFETCH(QString, opened);
    const QString result = QString::fromStdString(openableTarget(target.toStdString()));
    QCOMPARE(result, opened);
    // Strict mode refuses a URL with a raw blank in it, so it is asked only of mail targets; the
    // last web row keeps its blank.
    if (target.startsWith(QLatin1String("mailto:"))) {
        QVERIFY(QUrl(result, QUrl::StrictMode).isValid());
        // The handler gets back exactly the text that was built.
        QCOMPARE(QUrl::fromPercentEncoding(result.toUtf8()),
                 QUrl::fromPercentEncoding(target.toUtf8()));
    }
}

void TestDesktopPlatform::programSearch() {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    makeExecutable(root / "tool");
    std::ofstream(root / "plain") << "text";

    QVERIFY(!findProgram("").has_value());
    QCOMPARE(findProgram((root / "tool").string()).value(), root / "tool");
    QVERIFY(!findProgram((root / "plain").string()).has_value());
    QVERIFY(!findProgram((root / "missing").string()).has_value());
    // A bare name is looked up on the PATH, and the answer must be a full path.
    const auto shell = findProgram("sh");
    QVERIFY(shell.has_value());
    QVERIFY(shell->is_absolute());
    QVERIFY(!findProgram("no-such-program-anywhere").has_value());
}

void TestDesktopPlatform::realStarterStartsOnlyWhatExists() {
    const auto starter = desktopProgramStarter();
    // The command true ends at once by itself, so nothing is left running.
    QVERIFY(starter->start({"true", {}, WindowStyle::NormalActivated}));
    QVERIFY(!starter->start({"", {}, WindowStyle::NormalActivated}));
    QVERIFY(!starter->start({"no-such-program-anywhere", {}, WindowStyle::NormalActivated}));
    QVERIFY(!starter->start({"/nonexistent/folder/program", {}, WindowStyle::NormalActivated}));
}

void TestDesktopPlatform::helpViewerGetsTheDocumentAsOneArgument() {
    auto programs = std::make_shared<RecordingProgramStarter>();
    const auto viewer = desktopHelpViewer(programs);
    // Nothing is installed in the recorder yet, so the viewer reports failure, but the attempt is
    // recorded all the same: the two calls leave two requests.
    QVERIFY(!viewer->show("/home/ann/My Programs/Tessarind.html"));
    programs->installed.insert("xdg-open");
    QVERIFY(viewer->show("/home/ann/My Programs/Tessarind.html"));
    // The path with its blank is one element of the argument list, not split or quoted.
    const ProgramStart expected{
        "xdg-open", {"/home/ann/My Programs/Tessarind.html"}, WindowStyle::MinimisedActivated};
    QCOMPARE(programs->requests.size(), std::size_t{2});
    QVERIFY(programs->requests[0] == expected);
    QVERIFY(programs->requests[1] == expected);
}

void TestDesktopPlatform::registryFindsAnInstalledSystemInformationProgram() {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    const QByteArray savedPath = qgetenv("PATH");
    // With the PATH cut down to an empty temporary folder, a program installed on the machine
    // cannot be found.
    qputenv("PATH", QByteArray(root.c_str()));
    const auto registry = desktopRegistry();
    // Read through the same registry object before and after hardinfo appears, so the search has
    // to happen at each read, not when the object is made.
    const auto none = registry->read(RegistryRoot::LocalMachine, kSystemInformationKey,
                                     kSystemInformationValue, 1024);
    makeExecutable(root / "hardinfo");
    const auto found = registry->read(RegistryRoot::LocalMachine, kSystemInformationKey,
                                      kSystemInformationValue, 1024);
    // The path does not fit in 4 bytes, and the read then gives no value rather than a cut one.
    const auto tooSmall = registry->read(RegistryRoot::LocalMachine, kSystemInformationKey,
                                         kSystemInformationValue, 4);
    const auto other =
        registry->read(RegistryRoot::LocalMachine, kSharedToolsKey, kSharedToolsValue, 1024);
    // Restored before the checks, because a failed check returns at once.
    qputenv("PATH", savedPath);

    QVERIFY(!none.has_value());
    QVERIFY(found.has_value());
    QCOMPARE(found->type, kRegistryText);
    QCOMPARE(found->bytes, (root / "hardinfo").string() + '\0');
    QVERIFY(!tooSmall.has_value());
    QVERIFY(!other.has_value());
}

void TestDesktopPlatform::execArgumentsAreQuoted_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("blanks and separators") << "/a b, (c) [d]/Tessarind"
                                           << "\"/a b, (c) [d]/Tessarind\"";
    // Dollar sign, backquote and double quote each get a backslash inside the quotes.
    QTest::newRow("shell characters") << "/x/$HOME`id`\"q\""
                                      << "\"/x/\\$HOME\\`id\\`\\\"q\\\"\"";
    QTest::newRow("backslash") << "/x\\y"
                               << "\"/x\\\\y\"";
    // A lone %f would be a field code that the launcher fills in; doubled, the percent sign stands
    // for itself.
    QTest::newRow("field code") << "/100%f"
                                << "\"/100%%f\"";
}

void TestDesktopPlatform::execArgumentsAreQuoted() {
    QFETCH(QString, argument);
    QFETCH(QString, quoted);
    QCOMPARE(QString::fromStdString(quotedExecArgument(argument.toStdString())), quoted);
}

void TestDesktopPlatform::menuIsWrittenForAPathWithSeparators() {
    MenuFixture fixture;
    const auto client = freedesktopProgramManager(fixture.xdg);
    QVERIFY(fixture.sendAll(*client));

    // File names are the group's and item's names in lower case joined by hyphens, so Tessarind
    // Help in Marrowind Software gives marrowind-software-tessarind-help. The help entry sorts
    // first because the hyphen comes before the dot.
    QCOMPARE(fixture.allFiles(),
             QStringList({"data/applications/marrowind-software-tessarind-help.desktop",
                          "data/applications/marrowind-software-tessarind.desktop",
                          "data/desktop-directories/marrowind-software.directory",
                          "config/menus/applications-merged/marrowind-software.menu"}));
    const std::string folder = fixture.folder.string();
    // The '%' doubled in an Exec argument.
    const std::string execFolder = QString::fromStdString(folder)
                                       .replace(QLatin1Char('%'), QStringLiteral("%%"))
                                       .toStdString();
    // Only Exec has quoting and a doubled percent sign; TryExec and Icon hold the path as it is,
    // with 100% once. StartupWMClass is in this entry alone, not in the one for help.
    QCOMPARE(readAll(fixture.xdg.dataHome / "applications/marrowind-software-tessarind.desktop"),
             "[Desktop Entry]\nType=Application\nName=Tessarind\nExec=\"/usr/bin/env\" \"" +
                 execFolder + "/Tessarind\"\nTryExec=" + folder +
                 "/Tessarind\nStartupWMClass=Tessarind\nIcon=" + folder +
                 "/Tessarind.svg\nCategories=X-marrowind-software;\n");
    // The document itself cannot be run, so the entry hands it to xdg-open, and it has no TryExec.
    QCOMPARE(
        readAll(fixture.xdg.dataHome / "applications/marrowind-software-tessarind-help.desktop"),
        "[Desktop Entry]\nType=Application\nName=Tessarind Help\nExec=\"/usr/bin/env\" "
        "\"xdg-open\" \"" +
            execFolder + "/Tessarind.html\"\nIcon=" + folder +
            "/Tessarind.svg\nCategories=X-marrowind-software;\n");
    QCOMPARE(readAll(fixture.xdg.dataHome / "desktop-directories/marrowind-software.directory"),
             std::string("[Desktop Entry]\nType=Directory\nName=Marrowind Software\n"));
    // The menu is checked for the parts that tie the files together: it names the .directory file,
    // and its category is the one both entries carry.
    const std::string menu =
        readAll(fixture.xdg.configHome / "menus/applications-merged/marrowind-software.menu");
    QVERIFY(menu.find("<Name>Marrowind Software</Name>") != std::string::npos);
    QVERIFY(menu.find("<Directory>marrowind-software.directory</Directory>") != std::string::npos);
    QVERIFY(menu.find("<Category>X-marrowind-software</Category>") != std::string::npos);
}

void TestDesktopPlatform::menuFilesPassTheDesktopValidators() {
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (validator.isEmpty() || xmllint.isEmpty())
        QSKIP("needs desktop-file-validate and xmllint (scripts/install-deps)");
    MenuFixture fixture;
    QVERIFY(fixture.sendAll(*freedesktopProgramManager(fixture.xdg)));
    // A run passes only if the program ended by itself within 30 seconds, with exit code 0 and
    // without the word error in its output.
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        const bool finished = process.waitForFinished(30000);
        const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
        if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            qWarning("%s", output.constData());
        return finished && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0 && !output.contains("error");
    };
    const QString data = QString::fromStdString(fixture.xdg.dataHome.string());
    QVERIFY(run(validator, {data + "/applications/marrowind-software-tessarind.desktop",
                            data + "/applications/marrowind-software-tessarind-help.desktop",
                            data + "/desktop-directories/marrowind-software.directory"}));
    QVERIFY(run(xmllint, {"--noout", "--nonet",
                          QString::fromStdString(fixture.xdg.configHome.string()) +
                              "/menus/applications-merged/marrowind-software.menu"}));
}

void TestDesktopPlatform::sendingAgainLeavesOneSubmenuWithTwoEntries() {
    MenuFixture fixture;
    QVERIFY(fixture.sendAll(*freedesktopProgramManager(fixture.xdg)));
    // Names and text are noted after the first use; an equal list afterwards means that the second
    // one added no further file.
    const QStringList first = fixture.allFiles();
    const std::string entry =
        readAll(fixture.xdg.dataHome / "applications/marrowind-software-tessarind.desktop");
    // A second use, from a new program run.
    QVERIFY(fixture.sendAll(*freedesktopProgramManager(fixture.xdg)));
    QCOMPARE(fixture.allFiles(), first);
    QCOMPARE(readAll(fixture.xdg.dataHome / "applications/marrowind-software-tessarind.desktop"),
             entry);
}

void TestDesktopPlatform::entriesLaunchThroughGio() {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        QSKIP("needs gio (scripts/install-deps)");
    MenuFixture fixture;
    // The program, and an opener on the PATH that GIO hands the help entry to.
    std::filesystem::copy_file(TESSARIND_TEST_LAUNCH_PROBE, fixture.folder / "Tessarind",
                               std::filesystem::copy_options::overwrite_existing);
    // One folder holds nothing but an opener and the other stays empty, so each launch below
    // decides by its PATH whether xdg-open can be found.
    const std::filesystem::path openers = fixture.xdg.dataHome.parent_path() / "bin";
    const std::filesystem::path nothing = fixture.xdg.dataHome.parent_path() / "empty";
    std::filesystem::create_directories(openers);
    std::filesystem::create_directories(nothing);
    // The probe leaves a file beside itself, its own path with .launched added; the checks below
    // expect it to be empty without an argument, and else to hold the argument and a newline.
    std::filesystem::copy_file(TESSARIND_TEST_LAUNCH_PROBE, openers / "xdg-open");
    QVERIFY(fixture.sendAll(*freedesktopProgramManager(fixture.xdg)));

    const auto launch = [&gio](const std::filesystem::path& entry,
                               const std::filesystem::path& path) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Replaces the whole PATH, so the machine's own xdg-open is out of reach. gio itself still
        // starts, since findExecutable gave its full path.
        environment.insert(QStringLiteral("PATH"), QString::fromStdString(path.string()));
        process.setProcessEnvironment(environment);
        process.start(gio, {QStringLiteral("launch"), QString::fromStdString(entry.string())});
        const bool launched = process.waitForFinished(30000) &&
                              process.exitStatus() == QProcess::NormalExit &&
                              process.exitCode() == 0;
        if (!launched)
            qWarning("%s", process.readAllStandardError().constData());
        return launched;
    };
    const std::filesystem::path entries = fixture.xdg.dataHome / "applications";
    QVERIFY(launch(entries / "marrowind-software-tessarind.desktop", openers));
    // gio may return before the program it started has written its file, so the test polls for it.
    QTRY_VERIFY(std::filesystem::exists(fixture.folder / "Tessarind.launched"));
    QCOMPARE(readAll(fixture.folder / "Tessarind.launched"), std::string());

    QVERIFY(launch(entries / "marrowind-software-tessarind-help.desktop", openers));
    QTRY_VERIFY(std::filesystem::exists(openers / "xdg-open.launched"));
    // The path comes through as one argument with its blanks, comma and brackets, and the %% in
    // Exec is a single % again.
    QCOMPARE(readAll(openers / "xdg-open.launched"),
             (fixture.folder / "Tessarind.html").string() + "\n");
    // Without an opener on the PATH the help entry still loads: GIO drops an entry whose
    // Exec names a program it cannot find.
    QVERIFY(launch(entries / "marrowind-software-tessarind-help.desktop", nothing));
}

void TestDesktopPlatform::unwritableMenuFolderRefusesTheCommands() {
    ScratchMount mount(1 << 20);
    if (!mount.isMounted())
        QSKIP("no scratch file system to make read-only");
    MenuFixture fixture;
    fixture.xdg = {mount.path() / "data", mount.path() / "config"};
    // Made while the mount can still be written, so that the refusals come from writing into these
    // folders and not from their absence.
    std::filesystem::create_directories(fixture.xdg.dataHome);
    std::filesystem::create_directories(fixture.xdg.configHome);
    QVERIFY(mount.setReadOnly(true));
    const auto client = freedesktopProgramManager(fixture.xdg);
    // Opening the conversation succeeds even here; only the commands are refused.
    QVERIFY(client->open("ProgMan|Progman"));
    // ShowGroup is refused as well, since no group could be created before it.
    for (const std::string& command : fixture.commands())
        QVERIFY2(!client->execute(command), command.c_str());
    client->close();
    QVERIFY(mount.setReadOnly(false));
    QCOMPARE(fixture.allFiles(), QStringList());
}

void TestDesktopPlatform::commandsOutsideAConversationOrGroupAreRefused() {
    MenuFixture fixture;
    const auto client = freedesktopProgramManager(fixture.xdg);
    QVERIFY(!client->execute(fixture.commands()[0]));
    QVERIFY(!client->open("Other|Topic"));
    // Case does not count in the names: this is the same service and topic that the fixture opens
    // as ProgMan|Progman.
    QVERIFY(client->open("progman|PROGMAN"));
    // No group made yet: neither showing it nor adding to it works.
    QVERIFY(!client->execute(fixture.commands()[1]));
    QVERIFY(!client->execute(fixture.commands()[2]));
    // The closing parenthesis and bracket are missing.
    QVERIFY(!client->execute("[CreateGroup(Marrowind Software"));
    // Well formed, but not one of the commands the program manager carries out.
    QVERIFY(!client->execute("[Reload()]"));
    client->close();
    QCOMPARE(fixture.allFiles(), QStringList());
}

QTEST_GUILESS_MAIN(TestDesktopPlatform)
#include "tst_desktopplatform.moc"
