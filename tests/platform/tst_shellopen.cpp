// What the desktop's opener hands its handler, and the recording opener that tests use.
#include "platform/ShellOpen.h"

#include <QTest>

#include <string>

using tessarind::platform::RecordingShellOpener;
using tessarind::platform::ShellOpener;
using tessarind::platform::ShellOpenRequest;

class TestShellOpen : public QObject {
    Q_OBJECT

private slots:
    void openableTarget_data();
    void openableTarget();
    void recordingOpenerKeepsEveryRequest();
};

void TestShellOpen::openableTarget_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("expected");

    // Typed without a scheme: opened as the web address the user means.
    QTest::newRow("host name") << QByteArray("www.example.org")
                               << QByteArray("http://www.example.org");
    QTest::newRow("host with port and path")
        << QByteArray("www.example.org:8080/x") << QByteArray("http://www.example.org:8080/x");
    QTest::newRow("a scheme further on is none")
        << QByteArray("search?q=a://b") << QByteArray("http://search?q=a://b");

    // Never an option of the handler.
    QTest::newRow("single dash") << QByteArray("-rf") << QByteArray("http://-rf");
    QTest::newRow("double dash") << QByteArray("--help") << QByteArray("http://--help");
    QTest::newRow("dash before a scheme")
        << QByteArray("-e://example.org") << QByteArray("http://-e://example.org");

    // A scheme of its own: handed on as it is.
    QTest::newRow("https") << QByteArray("https://x") << QByteArray("https://x");
    QTest::newRow("scheme in capitals") << QByteArray("HTTP://x") << QByteArray("HTTP://x");
    QTest::newRow("mailto") << QByteArray("mailto:a@example.org")
                            << QByteArray("mailto:a@example.org");
    QTest::newRow("file") << QByteArray("file:///etc/passwd") << QByteArray("file:///etc/passwd");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");

    // Blanks around a stored address are not part of it: the scheme is looked for after them.
    QTest::newRow("leading blank") << QByteArray(" http://x") << QByteArray("http://x");
    QTest::newRow("blanks and tabs around")
        << QByteArray(" \t https://x/a b \t") << QByteArray("https://x/a b");
    QTest::newRow("leading blank, no scheme")
        << QByteArray("  www.example.org") << QByteArray("http://www.example.org");
    QTest::newRow("leading blank before mailto")
        << QByteArray(" mailto:a@example.org") << QByteArray("mailto:a@example.org");
    QTest::newRow("blanks only") << QByteArray(" \t ") << QByteArray("");
    // So is the white space a copy from a web page brings along.
    QTest::newRow("no-break space before")
        << QByteArray("\xC2\xA0http://x") << QByteArray("http://x");
    QTest::newRow("ideographic space before, no-break space after")
        << QByteArray("\xE3\x80\x80www.example.org\xC2\xA0")
        << QByteArray("http://www.example.org");
    QTest::newRow("a line break after") << QByteArray("https://x\r\n") << QByteArray("https://x");
    QTest::newRow("a no-break space inside stays") << QByteArray("https://x/a\xC2\xA0"
                                                                 "b")
                                                   << QByteArray("https://x/a\xC2\xA0"
                                                                 "b");
    QTest::newRow("white space only") << QByteArray("\xE2\x80\x83 \xC2\xA0") << QByteArray("");
}

void TestShellOpen::openableTarget() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(tessarind::platform::openableTarget(target.toStdString())),
             expected);
}

// Through the interface, as the windows hold it: every request kept whole and in order,
// its target exactly as asked for.
void TestShellOpen::recordingOpenerKeepsEveryRequest() {
    RecordingShellOpener recorder;
    ShellOpener& opener = recorder;
    const ShellOpenRequest site{.ownerWindow = 42,
                                .operation = "open",
                                .file = "www.example.org",
                                .parameters = "",
                                .directory = "",
                                .showCommand = 1};
    const ShellOpenRequest mail{.ownerWindow = 0,
                                .operation = "open",
                                .file = "mailto:a@example.org",
                                .parameters = "",
                                .directory = "/tmp",
                                .showCommand = 3};
    opener.open(site);
    opener.open(mail);
    opener.open(site);

    QCOMPARE(recorder.requests.size(), std::size_t{3});
    QVERIFY(recorder.requests[0] == site);
    QVERIFY(recorder.requests[1] == mail);
    QVERIFY(recorder.requests[2] == site);
    QCOMPARE(recorder.requests[0].file, std::string("www.example.org"));
    QCOMPARE(recorder.requests[1].directory, std::string("/tmp"));
    QCOMPARE(recorder.requests[1].showCommand, 3);
}

QTEST_GUILESS_MAIN(TestShellOpen)
#include "tst_shellopen.moc"
