// A revealed password box fills no primary selection. The offscreen platform has no primary
// selection: run there, the test runs its own selection cases again on a virtual X display.
#include "forms/PasswordLineEdit.h"
#include "support/VirtualDesktop.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

namespace {

// A test-only dummy, never a real secret.
const QString kDummy = QStringLiteral("Dummy#1");
const QString kTheirs = QStringLiteral("theirs");

// Selects the box's text in the ways that fill the primary selection: by keys, and by a
// double click and its release.
void selectByKeys(QLineEdit& box) {
    box.deselect();
    box.end(false);
    QTest::keyClick(&box, Qt::Key_Home, Qt::ShiftModifier);
}

void selectByMouse(QLineEdit& box) {
    box.deselect();
    const QPoint onText(4, box.height() / 2);
    QTest::mouseDClick(&box, Qt::LeftButton, {}, onText);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, onText);
}

} // namespace

class TestPasswordSelection : public QObject {
    Q_OBJECT
private slots:
    void selectingFillsNoPrimarySelection_data();
    void selectingFillsNoPrimarySelection();
    void passesOnAnXDisplay();
};

void TestPasswordSelection::selectingFillsNoPrimarySelection_data() {
    QTest::addColumn<bool>("passwordBox");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<bool>("filled");
    // A plain text box fills it, so the test can see a leak.
    QTest::newRow("plain box, keys") << false << false << true;
    QTest::newRow("plain box, mouse") << false << true << true;
    QTest::newRow("revealed password box, keys") << true << false << false;
    QTest::newRow("revealed password box, mouse") << true << true << false;
}

void TestPasswordSelection::selectingFillsNoPrimarySelection() {
    QFETCH(bool, passwordBox);
    QFETCH(bool, byMouse);
    QFETCH(bool, filled);
    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("no primary selection here: passesOnAnXDisplay runs these cases");
    std::unique_ptr<QLineEdit> box;
    if (passwordBox) {
        auto password = std::make_unique<tessarind::forms::PasswordLineEdit>();
        password->setRevealed(true);
        box = std::move(password);
    } else {
        box = std::make_unique<QLineEdit>();
    }
    box->resize(300, 30);
    box->show();
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));
    box->setText(kDummy);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(kTheirs, QClipboard::Selection);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), kTheirs);

    if (byMouse)
        selectByMouse(*box);
    else
        selectByKeys(*box);
    QVERIFY(box->hasSelectedText());
    QCOMPARE(clipboard->text(QClipboard::Selection) != kTheirs, filled);
}

void TestPasswordSelection::passesOnAnXDisplay() {
    if (QGuiApplication::clipboard()->supportsSelection())
        QSKIP("already on a platform with a primary selection");
    if (!tessarind::testing::VirtualDesktop::isAvailable())
        QSKIP("needs Xvfb and xdotool");
    tessarind::testing::VirtualDesktop desktop;
    QVERIFY(desktop.start());
    // No session bus: without an address D-Bus starts one for the display, and its reader
    // thread's buffer is still held at exit, which the leak checker reports.
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("selectingFillsNoPrimarySelection")});
    QVERIFY(run.waitForFinished(60000));
    const QByteArray output = run.readAllStandardOutput();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
    // The cases ran there rather than skipping.
    QVERIFY2(output.contains("Totals: 6 passed, 0 failed, 0 skipped"), output.constData());
}

QTEST_MAIN(TestPasswordSelection)
#include "tst_passwordselection.moc"
