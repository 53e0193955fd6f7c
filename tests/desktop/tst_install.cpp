// `cmake --install` into a temporary prefix: a ready program folder, and a store that lay
// there beforehand left byte for byte as it was.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void installLaysOutAProgramFolderAndKeepsTheStore();
};

namespace {

bool install(const QString& prefix) {
    QProcess cmake;
    cmake.start(QStringLiteral(TESSARIND_TEST_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(TESSARIND_TEST_BUILD_DIR),
                 QStringLiteral("--prefix"), prefix});
    return cmake.waitForFinished(120000) && cmake.exitStatus() == QProcess::NormalExit &&
           cmake.exitCode() == 0;
}

} // namespace

void TestInstall::installLaysOutAProgramFolderAndKeepsTheStore() {
    QTemporaryDir root;
    // A folder of the user's with blanks in its name, already holding a store.
    const QString prefix = root.filePath(QStringLiteral("My Programs/Tessarind"));
    QVERIFY(QDir().mkpath(prefix));
    const QByteArray store("\x01\x02 enciphered bytes \xff\n", 22);
    {
        QFile file(prefix + QStringLiteral("/Tessarind.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(store);
    }
    const QDateTime storeTime = QFileInfo(prefix + QStringLiteral("/Tessarind.ini")).lastModified();

    QVERIFY(install(prefix));
    // A second install over the first, as after an update.
    QVERIFY(install(prefix));

    QCOMPARE(QDir(prefix).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"Tessarind", "Tessarind.dat", "Tessarind.html", "Tessarind.ini",
                          "Tessarind.svg", "tessarind-cli", "tessarind-cli.bash"}));
    for (const char* program : {"Tessarind", "Tessarind.dat", "tessarind-cli"})
        QVERIFY(QFileInfo(prefix + QLatin1Char('/') + QLatin1String(program)).isExecutable());
    QFile help(prefix + QStringLiteral("/Tessarind.html"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    QVERIFY(help.readAll().contains("Tessarind Help"));
    QVERIFY(QFileInfo::exists(prefix +
                              QStringLiteral("/share/bash-completion/completions/tessarind-cli")));
    QVERIFY(QFileInfo::exists(prefix + QStringLiteral("/share/man/man1/tessarind-cli.1")));

    QFile kept(prefix + QStringLiteral("/Tessarind.ini"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), store);
    QCOMPARE(QFileInfo(kept).lastModified(), storeTime);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
