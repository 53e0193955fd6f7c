// The command line: --help and --version answer on standard output and end, a refused
// argument ends with the usage on standard error and exit code 2, and none of them needs a
// display or touches a file of the program folder; the window toolkit's options pass.
#include "mainwin/CommandLine.h"
#include "support/BuiltPrograms.h"
#include "support/FolderSnapshot.h"
#include "support/TestProgramFolder.h"

#include <QProcess>
#include <QTest>

#include <vector>

using tessarind::mainwin::CommandLineRequest;
using tessarind::mainwin::readCommandLine;
using tessarind::testing::folderSnapshot;
using tessarind::testing::TestProgramFolder;

// Tests the command line at two levels: the parser, called directly with lists of arguments, and
// the built program, run as a child process whose output, exit code and folder are compared. Qt
// Test calls each function ending in _data first, then runs its partner once per row, which
// fetches the columns by name. CommandLineRequest must be a metatype because the rows carry it in
// a typed column.
Q_DECLARE_METATYPE(CommandLineRequest)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void theProgramAnswersWithoutADisplayOrAFile_data();
    void theProgramAnswersWithoutADisplayOrAFile();
};

void TestCommandLine::verdicts_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineRequest>("request");
    QTest::addColumn<QString>("refused");

    QTest::newRow("none") << QStringList{} << CommandLineRequest::Run << QString();
    QTest::newRow("help") << QStringList{"--help"} << CommandLineRequest::Help << QString();
    QTest::newRow("version") << QStringList{"--version"} << CommandLineRequest::Version
                             << QString();
    QTest::newRow("help after toolkit options")
        << QStringList{"-platform", "xcb", "--help"} << CommandLineRequest::Help << QString();
    QTest::newRow("session restore")
        << QStringList{"-session", "10d2a7c0b1"} << CommandLineRequest::Run << QString();
    // Mixes values in the next argument, a value joined by an equals sign and an option without
    // one. If -reverse took a value, it would swallow -qwindowgeometry and leave 400x300 as a
    // plain argument, refused like the file name below.
    QTest::newRow("toolkit options, one dash or two")
        << QStringList{"--platform",        "offscreen", "-style",           "Fusion",
                       "-stylesheet=a.qss", "-reverse",  "-qwindowgeometry", "400x300"}
        << CommandLineRequest::Run << QString();
    // A toolkit option's value is its value, even when it looks like ours.
    QTest::newRow("value that looks like an option")
        << QStringList{"-qwindowtitle", "--help"} << CommandLineRequest::Run << QString();
    QTest::newRow("unknown option")
        << QStringList{"--store", "x"} << CommandLineRequest::Refused << QString("--store");
    QTest::newRow("a file name") << QStringList{"Tessarind.ini"} << CommandLineRequest::Refused
                                 << QString("Tessarind.ini");
    QTest::newRow("short help is not ours")
        << QStringList{"-h"} << CommandLineRequest::Refused << QString("-h");
    QTest::newRow("toolkit option without its value")
        << QStringList{"-platform"} << CommandLineRequest::Refused << QString("-platform");
    QTest::newRow("version with a value")
        << QStringList{"--version=2"} << CommandLineRequest::Refused << QString("--version=2");
    // The refused text is empty here, just as when nothing is refused, so only the request tells
    // this row from a normal run.
    QTest::newRow("empty argument")
        << QStringList{""} << CommandLineRequest::Refused << QString("");
    // The first refused argument decides; a --help after it does not turn the verdict into Help.
    QTest::newRow("refused before help")
        << QStringList{"--bogus", "--help"} << CommandLineRequest::Refused << QString("--bogus");
}

void TestCommandLine::verdicts() {
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineRequest, request);
    QFETCH(QString, refused);
    std::vector<std::string> texts{"Tessarind"};
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    // The pointers are taken in a second loop, once texts has its final size: a push_back that
    // reallocates moves the strings, and a pointer into a short string's own buffer would dangle.
    std::vector<const char*> argv;
    for (const std::string& text : texts)
        argv.push_back(text.c_str());
    const auto verdict = readCommandLine(static_cast<int>(argv.size()), argv.data());
    QCOMPARE(verdict.request, request);
    QCOMPARE(QString::fromStdString(verdict.refusedArgument), refused);
}

void TestCommandLine::theProgramAnswersWithoutADisplayOrAFile_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withStore");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardErrorStart");

    const QString usage = QString::fromStdString(tessarind::mainwin::usageText());
    for (const bool withStore : {false, true}) {
        const char* folder = withStore ? "beside a store" : "in a new folder";
        QTest::addRow("help %s", folder)
            << QStringList{"--help"} << withStore << 0 << usage << QString();
        QTest::addRow("version %s", folder)
            << QStringList{"--version"} << withStore << 0
            << QStringLiteral("Tessarind " TESSARIND_VERSION "\n") << QString();
        QTest::addRow("bad argument %s", folder)
            << QStringList{"--import", "passwords.csv"} << withStore << 2 << QString()
            << QStringLiteral("Tessarind: unknown argument: --import\n\nUsage: Tessarind");
    }
}

void TestCommandLine::theProgramAnswersWithoutADisplayOrAFile() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, withStore);
    QFETCH(int, exitCode);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardErrorStart);

    TestProgramFolder folder;
    // The program runs as a copy inside the test folder, so that its own folder is the one the
    // snapshots cover. copy_file throws if the copy fails.
    std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));
    if (withStore)
        folder.writeStore("[General]\nUName=Robin\nPWord=pw\n");
    // Taken once the program and the store are in place, so both belong to the state that must
    // stay unchanged.
    const auto before = folderSnapshot(folder.path());

    QProcess program;
    // No display at all: a program that started the window toolkit would end in its abort.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a value such as offscreen, inherited from the test run, would let
    // the toolkit start without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString(folder.file("Tessarind").string()), arguments);
    // False if the program did not start or still runs after 20 seconds. The exit status is
    // compared before the exit code, which means nothing after a crash.
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), standardOutput);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    // startsWith() is true for an empty prefix, so a row that expects no error output has to
    // compare the whole text.
    if (standardErrorStart.isEmpty())
        QCOMPARE(errors, QString());
    else
        QVERIFY2(errors.startsWith(standardErrorStart), qPrintable(errors));
    QVERIFY(folderSnapshot(folder.path()) == before);
}

// Creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
