// Our CSV beside a real peer's: KeePassXC 2.7 (Debian's keepassxc-cli) writes the header
// whose first ten columns ours must repeat byte for byte, as its import maps columns by
// position, and its own export imports with each entry where its group puts it.
#include "CsvStores.h"
#include "csv/CsvExport.h"
#include "csv/CsvImport.h"
#include "records/Categories.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using namespace tessarind;
using testing::OpenStore;
using testing::RecordRows;

namespace {

const std::string kUser = "[General]\nUName=Ann\nPWord=pw\n";
// The peer database's own password, typed on its standard input; a dummy.
const QByteArray kDatabasePassword = "peer-db-pw\n";

} // namespace

class TestCsvPeer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstTenColumnsAreThePeersOwn();
    void peersOwnExportImports();

private:
    // Runs keepassxc-cli with `arguments` on the test's database, the password on its
    // standard input; its standard output, or nothing when it failed.
    std::optional<QByteArray> cli(const QStringList& arguments, const QByteArray& input);
    std::optional<QByteArray> peerExport();

    QString cliPath_;
    QTemporaryDir folder_;
    QString database_;
};

void TestCsvPeer::initTestCase() {
    cliPath_ = QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli"));
    if (cliPath_.isEmpty())
        QSKIP(
            "keepassxc-cli is not installed (Debian package keepassxc, see scripts/install-deps)");
    QVERIFY(folder_.isValid());
    database_ = folder_.filePath(QStringLiteral("peer.kdbx"));
    // The least key-derivation time the peer allows: the test stays fast.
    QVERIFY(cli({"db-create", "-q", "-t", "100", "-p", database_},
                kDatabasePassword + kDatabasePassword));
    QVERIFY(cli({"mkdir", "-q", database_, "E-mail"}, kDatabasePassword));
    QVERIFY(cli({"add", "-q", "-u", "ann@example.org", database_, "E-mail/Work mail"},
                kDatabasePassword));
    QVERIFY(cli({"add", "-q", "-u", "ann", "--url", "https://bank.example.org", database_, "Bank"},
                kDatabasePassword));
}

std::optional<QByteArray> TestCsvPeer::cli(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    // Whatever settings or caches the peer keeps go to the test's folder, not the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        environment.insert(QString::fromLatin1(name), folder_.path());
    process.setProcessEnvironment(environment);
    process.start(cliPath_, arguments);
    if (!process.waitForStarted())
        return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

std::optional<QByteArray> TestCsvPeer::peerExport() {
    return cli({"export", "-q", "-f", "csv", database_}, kDatabasePassword);
}

void TestCsvPeer::firstTenColumnsAreThePeersOwn() {
    const std::optional<QByteArray> exported = peerExport();
    QVERIFY(exported);
    const QByteArray peerHeader = exported->left(exported->indexOf('\n'));
    QCOMPARE(peerHeader.count(',') + 1, 10);

    OpenStore open(kUser + "[Web]\nNumber=1\nSN1=Site\nSA1=https://s.example\nUN1=u\nPW1=p\n"
                           "NC1=n\n");
    QVERIFY(open.isOpen());
    const std::optional<csv::ExportedRecords> ours = csv::exportText(open.session().profile());
    QVERIFY(ours);
    const QByteArray ourText = QByteArray::fromStdString(ours->text);
    QVERIFY2(ourText.startsWith(peerHeader + ','), ourText.left(ourText.indexOf('\n')).constData());
    // Read by position, a record's row puts each value under the peer's column of that name,
    // and leaves TOTP, Icon and the two dates empty.
    const QByteArray row = ourText.mid(ourText.indexOf('\n') + 1);
    QVERIFY(row.startsWith(
        "\"Web sites\",\"Site\",\"u\",\"p\",\"https://s.example\",\"n\",\"\",\"\",\"\",\"\","));
}

void TestCsvPeer::peersOwnExportImports() {
    const std::optional<QByteArray> exported = peerExport();
    QVERIFY(exported);
    OpenStore open(kUser);
    const csv::ImportPlan plan = csv::planImport(exported->toStdString(), open.session().profile());
    QCOMPARE(plan.problem, csv::ImportProblem::None);
    QVERIFY(open.session().save(plan.writes));
    // The peer's bookkeeping (Icon, the dates) is dropped without a word.
    QVERIFY(plan.summary.leftOut.empty());
    QCOMPARE(testing::committedRows(open, records::emailCategory()),
             (RecordRows{{"Work mail", "", "", "ann@example.org", "", ""}}));
    QCOMPARE(testing::committedRows(open, records::webCategory()),
             (RecordRows{{"Bank", "https://bank.example.org", "ann", "", ""}}));
}

QTEST_GUILESS_MAIN(TestCsvPeer)
#include "tst_csvpeer.moc"
