/*
 * Checks that options stored as text in a profile file come back as typed values, with a default
 * wherever the text is absent or unusable. Two table-driven tests store raw text under a key and
 * read it through readOptions; a third writes a whole Options value and reads it back. Qt Test
 * calls a method ending in _data first, then runs its partner once per row, and QFETCH finds the
 * columns by name. A null stored value means that the key is not written at all.
 */
#include "records/Options.h"
#include "records/ProfileAccess.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using tessarind::records::Options;
using tessarind::records::ProfileAccess;

class TestOptions : public QObject {
    Q_OBJECT

private slots:
    void readsEachKeyOrItsDefault_data();
    void readsEachKeyOrItsDefault();
    void writtenOptionsReadBack();
    void readsTheAutoTypeSequenceOrItsDefault_data();
    void readsTheAutoTypeSequenceOrItsDefault();
};

// Each case: the text stored under one key, and the value read back for it. A value that
// is not plain decimal digits within the key's range means the default, never a guess.
void TestOptions::readsEachKeyOrItsDefault_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("clipboard absent") << QByteArray("ClipboardSeconds") << QByteArray() << 10;
    QTest::newRow("clipboard 0 never clears")
        << QByteArray("ClipboardSeconds") << QByteArray("0") << 0;
    QTest::newRow("clipboard 45") << QByteArray("ClipboardSeconds") << QByteArray("45") << 45;
    QTest::newRow("clipboard at most")
        << QByteArray("ClipboardSeconds") << QByteArray("3600") << 3600;
    // Out of range gives the default 10, not the nearest bound 3600.
    QTest::newRow("clipboard beyond most")
        << QByteArray("ClipboardSeconds") << QByteArray("3601") << 10;
    QTest::newRow("clipboard negative") << QByteArray("ClipboardSeconds") << QByteArray("-5") << 10;
    QTest::newRow("clipboard blank inside")
        << QByteArray("ClipboardSeconds") << QByteArray("1 0") << 10;
    // Reading the leading digits and stopping at the point would give 2; the whole text has to be
    // a number.
    QTest::newRow("clipboard fraction")
        << QByteArray("ClipboardSeconds") << QByteArray("2.5") << 10;
    // Too large for a 32-bit int: a wrapped or clamped number would fail here.
    QTest::newRow("clipboard overflow")
        << QByteArray("ClipboardSeconds") << QByteArray("99999999999999") << 10;
    QTest::newRow("idle absent") << QByteArray("IdleLockMinutes") << QByteArray() << 0;
    QTest::newRow("idle 5") << QByteArray("IdleLockMinutes") << QByteArray("5") << 5;
    QTest::newRow("idle word") << QByteArray("IdleLockMinutes") << QByteArray("five") << 0;
    // The flag is compared as an int, 1 for on. Its default is on, so among these rows just the
    // stored 0 gives 0.
    QTest::newRow("session absent") << QByteArray("LockWithSession") << QByteArray() << 1;
    QTest::newRow("session 0") << QByteArray("LockWithSession") << QByteArray("0") << 0;
    QTest::newRow("session 2") << QByteArray("LockWithSession") << QByteArray("2") << 1;
    QTest::newRow("session yes") << QByteArray("LockWithSession") << QByteArray("yes") << 1;
}

void TestOptions::readsEachKeyOrItsDefault() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);

    // A new directory per row keeps a key stored by one row from being seen by the next.
    QTemporaryDir dir;
    ProfileAccess profile(std::filesystem::path(dir.filePath("Tessarind.tmp").toStdString()));
    if (!stored.isNull())
        QVERIFY(profile.WriteProfileValue("Options", key.toStdString(), stored.toStdString()));

    const Options options = tessarind::records::readOptions(profile);
    // A key other than the first two falls through to lockWithSession, so rows for a new key need
    // their own branch here.
    const int actual = key == "ClipboardSeconds"  ? options.clipboardSeconds
                       : key == "IdleLockMinutes" ? options.idleLockMinutes
                                                  : int{options.lockWithSession};
    QCOMPARE(actual, expected);
}

void TestOptions::writtenOptionsReadBack() {
    QTemporaryDir dir;
    ProfileAccess profile(std::filesystem::path(dir.filePath("Tessarind.tmp").toStdString()));
    // The numbers, the flag and the sequence differ from their defaults (10, 0, on and the
    // standard sequence), so one that was not written or not read would come back as its default
    // and fail the comparison.
    const Options chosen{.clipboardSeconds = 0,
                         .idleLockMinutes = 15,
                         .lockWithSession = false,
                         .autoTypeShortcut = "Ctrl+Alt+A",
                         .autoTypeSequence = "{USERNAME}{DELAY=500}{ENTER}"};
    QVERIFY(profile.WriteProfileValues(tessarind::records::writeOptions(chosen)));
    QCOMPARE(tessarind::records::readOptions(profile), chosen);
}

// A sequence that cannot be typed as stored (an unknown placeholder, written by hand or by a
// later version) types the default rather than a part of it.
void TestOptions::readsTheAutoTypeSequenceOrItsDefault_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("expected");
    // Spelled out here so that a change of the built-in default shows as a failure.
    const QByteArray standard = "{USERNAME}{TAB}{PASSWORD}{ENTER}";
    QTest::newRow("absent") << QByteArray() << standard;
    // Empty but not null: unlike the row above, the key is written, with nothing after it, and
    // still reads as the default.
    QTest::newRow("empty") << QByteArray("") << standard;
    QTest::newRow("own") << QByteArray("{PASSWORD}{ENTER}") << QByteArray("{PASSWORD}{ENTER}");
    QTest::newRow("unknown placeholder") << QByteArray("{USERNAME}{F5}") << standard;
    QTest::newRow("unclosed") << QByteArray("{USERNAME") << standard;
}

void TestOptions::readsTheAutoTypeSequenceOrItsDefault() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    ProfileAccess profile(std::filesystem::path(dir.filePath("Tessarind.tmp").toStdString()));
    if (!stored.isNull())
        QVERIFY(profile.WriteProfileValue("Options", "AutoTypeSequence", stored.toStdString()));
    QCOMPARE(QByteArray::fromStdString(tessarind::records::readOptions(profile).autoTypeSequence),
             expected);
}

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
