// The desktop's file dialog opens in the user's home, never in the working folder, which is
// the program folder: an export there would lie beside the store.
#include "platform/qt/DesktopFileChooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

using tessarind::platform::FileRequest;
// Lets Qt Test carry the enum through addColumn and QFETCH.
Q_DECLARE_METATYPE(FileRequest::Purpose)

class TestDesktopFileChooser : public QObject {
    Q_OBJECT

private slots:
    void opensInTheHome_data();
    void opensInTheHome();
};

void TestDesktopFileChooser::opensInTheHome_data() {
    QTest::addColumn<FileRequest::Purpose>("purpose");
    QTest::newRow("export") << FileRequest::Purpose::Save;
    QTest::newRow("import") << FileRequest::Purpose::Open;
}

void TestDesktopFileChooser::opensInTheHome() {
    QFETCH(FileRequest::Purpose, purpose);
    QTemporaryDir home;
    QTemporaryDir programFolder;
    QVERIFY(home.isValid() && programFolder.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldCurrent = QDir::currentPath();
    // Home and working folder are two different temporary folders, so the folder the dialog shows
    // tells which one was used.
    qputenv("HOME", QFile::encodeName(home.path()));
    QVERIFY(QDir::setCurrent(programFolder.path()));

    QWidget window;
    window.show();
    QString shown;
    QTimer poll;
    // choose() does not return while its modal dialog is open, so a timer acts from within the
    // dialog's event loop: it does nothing until the dialog is up, then notes its folder and
    // dismisses it.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        shown = dialog->directory().absolutePath();
        dialog->reject();
    });
    poll.start(10);
    const auto chosen =
        tessarind::platform::desktopFileChooser(window)->choose({.purpose = purpose,
                                                                 .caption = "Export",
                                                                 .filter = "CSV files (*.csv)",
                                                                 .defaultSuffix = "csv"});

    // Put back before the checks, because a failed one returns at once and would leave later rows
    // with these temporary folders.
    qputenv("HOME", oldHome);
    QDir::setCurrent(oldCurrent);
    // A dismissed dialog gives no file.
    QVERIFY(!chosen.has_value());
    QCOMPARE(shown, QDir(home.path()).absolutePath());
}

QTEST_MAIN(TestDesktopFileChooser)
#include "tst_desktopfilechooser.moc"
