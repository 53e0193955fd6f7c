// `cmake --install` into a temporary prefix, as a user installs into ~/.local: the program
// folder under share/tessarind with the command linked into bin, a store that lay there
// beforehand left byte for byte as it was, the desktop's entry, icons and metainfo passing
// their validators, and a prefix that cannot be written refused with a word on why.
#include "support/BuiltPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void installLaysOutAProgramFolderAndKeepsTheStore();
    void theDesktopEntryIconsAndMetainfoPassTheirValidators();
    void aPrefixThatCannotBeWrittenIsRefused();
};

namespace {

const QString kId = QStringLiteral(TESSARIND_TEST_DESKTOP_ID);

struct Run {
    bool ok = false;
    QString output;
};

Run run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    result.ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
                process.exitCode() == 0;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

Run install(const QString& prefix) {
    return run(QStringLiteral(TESSARIND_TEST_CMAKE),
               {QStringLiteral("--install"), QStringLiteral(TESSARIND_TEST_BUILD_DIR),
                QStringLiteral("--prefix"), prefix});
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestInstall::installLaysOutAProgramFolderAndKeepsTheStore() {
    QTemporaryDir root;
    // A prefix of the user's with blanks in its name, whose program folder holds a store.
    const QString prefix = root.filePath(QStringLiteral("My Programs/local"));
    const QString folder = prefix + QStringLiteral("/share/tessarind");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray store("\x01\x02 enciphered bytes \xff\n", 22);
    {
        QFile file(folder + QStringLiteral("/Tessarind.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(store);
    }
    const QDateTime storeTime = QFileInfo(folder + QStringLiteral("/Tessarind.ini")).lastModified();

    QVERIFY(install(prefix).ok);
    // A second install over the first, as after an update.
    QVERIFY(install(prefix).ok);

    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"Tessarind", "Tessarind.dat", "Tessarind.html", "Tessarind.ini",
                          "Tessarind.svg", "tessarind-cli", "tessarind-cli.bash"}));
    for (const char* program : {"Tessarind", "Tessarind.dat", "tessarind-cli"})
        QVERIFY(QFileInfo(folder + QLatin1Char('/') + QLatin1String(program)).isExecutable());
    QVERIFY(readAll(folder + QStringLiteral("/Tessarind.html")).contains("Tessarind Help"));
    QVERIFY(QFileInfo::exists(prefix +
                              QStringLiteral("/share/bash-completion/completions/tessarind-cli")));
    QVERIFY(QFileInfo::exists(prefix + QStringLiteral("/share/man/man1/tessarind-cli.1")));

    // The command is a link into the program folder, so the program finds its folder there.
    const QFileInfo command(prefix + QStringLiteral("/bin/tessarind"));
    QVERIFY(command.isSymLink());
    QVERIFY(!command.symLinkTarget().isEmpty());
    QCOMPARE(QFileInfo(command.symLinkTarget()).canonicalFilePath(),
             QFileInfo(folder + QStringLiteral("/Tessarind")).canonicalFilePath());
    QCOMPARE(QProcess::execute(command.filePath(), {QStringLiteral("--version")}), 0);

    const QByteArray entry =
        readAll(prefix + QStringLiteral("/share/applications/") + kId + QStringLiteral(".desktop"));
    QVERIFY(entry.contains("\nExec=\"" + folder.toUtf8() + "/Tessarind\"\n"));

    QCOMPARE(readAll(folder + QStringLiteral("/Tessarind.ini")), store);
    QCOMPARE(QFileInfo(folder + QStringLiteral("/Tessarind.ini")).lastModified(), storeTime);
}

void TestInstall::theDesktopEntryIconsAndMetainfoPassTheirValidators() {
    const QString entryValidator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString metainfoValidator =
        QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (entryValidator.isEmpty() || metainfoValidator.isEmpty())
        QSKIP("needs desktop-file-validate and appstreamcli (scripts/install-deps)");
    QTemporaryDir root;
    // Characters that the Exec line must quote or double.
    const QString prefix = root.filePath(QStringLiteral("100% \"mine\" $HOME/local"));
    QVERIFY(install(prefix).ok);
    const QString share = prefix + QStringLiteral("/share");

    const QString entry =
        share + QStringLiteral("/applications/") + kId + QStringLiteral(".desktop");
    const Run entryCheck = run(entryValidator, {entry});
    QVERIFY2(entryCheck.ok, qPrintable(entryCheck.output));
    QVERIFY2(!entryCheck.output.contains(QStringLiteral("error")), qPrintable(entryCheck.output));
    const QByteArray text = readAll(entry);
    for (const char* line : {"\nCategories=Utility;Security;\n", "\nStartupWMClass=Tessarind\n"})
        QVERIFY2(text.contains(line), line);
    QVERIFY(text.contains("\nExec=\"") && text.contains("\nComment=") &&
            text.contains("\nKeywords=") && text.contains("\nIcon=" + kId.toUtf8() + "\n"));
    QVERIFY(text.contains("\nExec=\"/usr/bin/env\" \"") &&
            text.contains("100%% \\\\\"mine\\\\\" \\\\$HOME/local/share/tessarind/Tessarind\"\n"));

    // GIO starts the installed program through the entry (a stand-in that notes its start).
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty()) {
        const QString program = share + QStringLiteral("/tessarind/Tessarind");
        QVERIFY(QFile::remove(program));
        QVERIFY(QFile::copy(QStringLiteral(TESSARIND_TEST_LAUNCH_PROBE), program));
        const Run launched = run(gio, {QStringLiteral("launch"), entry});
        QVERIFY2(launched.ok, qPrintable(launched.output));
        QTRY_VERIFY(QFileInfo::exists(program + QStringLiteral(".launched")));
    }

    const Run metainfoCheck =
        run(metainfoValidator,
            {QStringLiteral("validate"), QStringLiteral("--no-net"),
             share + QStringLiteral("/metainfo/") + kId + QStringLiteral(".metainfo.xml")});
    QVERIFY2(metainfoCheck.ok, qPrintable(metainfoCheck.output));

    // The icon the entry names, at every size the program has and as a drawing.
    for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128"})
        QVERIFY2(QFileInfo::exists(share + QStringLiteral("/icons/hicolor/") + QLatin1String(size) +
                                   QStringLiteral("/apps/") + kId + QStringLiteral(".png")),
                 size);
    QVERIFY(QFileInfo::exists(share + QStringLiteral("/icons/hicolor/scalable/apps/") + kId +
                              QStringLiteral(".svg")));
}

void TestInstall::aPrefixThatCannotBeWrittenIsRefused() {
    QTemporaryDir root;
    // Below a plain file: no user can create a folder there, root included.
    QFile blocker(root.filePath(QStringLiteral("a file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Run refused = install(blocker.fileName() + QStringLiteral("/local"));
    QVERIFY(!refused.ok);
    QVERIFY2(refused.output.contains(QStringLiteral("Tessarind is installed per user")),
             qPrintable(refused.output));
    QVERIFY2(!refused.output.contains(QStringLiteral("Installing:")), qPrintable(refused.output));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
