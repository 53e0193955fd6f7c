// What a locked program still holds in memory: a logged-in main window over a real store
// shows, copies and opens a record, locks, and then its own process memory is searched for
// the secrets it handled. The secrets are made at run time and kept here only masked, so
// that the search cannot find the test's own copies of them.
#include "forms/RecordGrid.h"
#include "forms/WipedText.h"
#include "identity/ChangeUserProfile.h"
#include "identity/Identify.h"
#include "mainwin/MainWindow.h"
#include "platform/SecretWipe.h"
#include "recorddialogs/RecordDialog.h"
#include "support/MainTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <memory>
#include <string>

using tessarind::mainwin::Main;
using tessarind::testing::child;
using tessarind::testing::openForm;

namespace {

// Every byte of a secret is kept xor this mask.
constexpr char kMask = static_cast<char>(0xA5);

// A secret of random letters and digits, masked as it is drawn.
QByteArray maskedSecret(int length) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray masked;
    for (int i = 0; i < length; ++i)
        masked.append(static_cast<char>(
            kAlphabet[QRandomGenerator::global()->bounded(int(sizeof(kAlphabet) - 1))] ^ kMask));
    return masked;
}

QByteArray masked(const char* plain) {
    QByteArray bytes;
    for (const char* c = plain; *c != '\0'; ++c)
        bytes.append(static_cast<char>(*c ^ kMask));
    return bytes;
}

// The same ASCII text as UTF-16, as a QString holds it.
QByteArray asUtf16(const QByteArray& maskedAscii) {
    QByteArray wide;
    for (const char c : maskedAscii)
        wide.append(c).append(kMask);
    return wide;
}

void appendUnmasked(std::string& text, const QByteArray& maskedBytes) {
    for (const char c : maskedBytes)
        text.push_back(static_cast<char>(c ^ kMask));
}

// True when `text` at `at` is the masked needle, unmasked byte by byte.
bool matchesAt(const char* text, const QByteArray& needle) {
    for (qsizetype i = 0; i < needle.size(); ++i) {
        if ((text[i] ^ kMask) != needle[i])
            return false;
    }
    return true;
}

enum class Scan { Found, NotFound, Unreadable };

// Searches every readable mapping of this process that can change at run time (the heap,
// the stacks, anonymous and writable mappings) for the masked needle.
Scan processMemoryHolds(const QByteArray& needle) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QFile memory(QStringLiteral("/proc/self/mem"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text) ||
        !memory.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Scan::Unreadable;
    const char first = static_cast<char>(needle[0] ^ kMask);
    constexpr qint64 kChunk = 1 << 20;
    // Each chunk is read with the needle's length less one of the one before, so that a
    // needle across two chunks is found as well.
    std::unique_ptr<char[]> buffer(new char[kChunk + static_cast<std::size_t>(needle.size())]);
    int regionsRead = 0;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray& perms = fields[1];
        const QByteArray path = fields.size() > 5 ? fields[5] : QByteArray();
        if (perms.size() < 2 || perms[0] != 'r' || path == "[vvar]" || path == "[vsyscall]")
            continue;
        if (path.startsWith('/') && perms[1] != 'w')
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool ok = false;
        const qint64 begin = range[0].toLongLong(&ok, 16);
        const qint64 end = range.value(1).toLongLong(&ok, 16);
        if (!ok)
            continue;
        for (qint64 at = begin; at < end; at += kChunk) {
            const qint64 length = std::min<qint64>(kChunk + needle.size() - 1, end - at);
            if (!memory.seek(at) || memory.read(buffer.get(), length) != length)
                break;
            ++regionsRead;
            for (const char* hit = buffer.get(); hit + needle.size() <= buffer.get() + length;
                 ++hit) {
                hit = static_cast<const char*>(
                    std::memchr(hit, first, static_cast<std::size_t>(buffer.get() + length - hit)));
                if (hit == nullptr || hit + needle.size() > buffer.get() + length)
                    break;
                if (matchesAt(hit, needle)) {
                    tessarind::platform::wipeMemory(buffer.get(), static_cast<std::size_t>(kChunk));
                    return Scan::Found;
                }
            }
        }
    }
    tessarind::platform::wipeMemory(buffer.get(), static_cast<std::size_t>(kChunk));
    return regionsRead > 0 ? Scan::NotFound : Scan::Unreadable;
}

} // namespace

class TestLockMemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lockedMemoryHoldsNoSecret_data();
    void lockedMemoryHoldsNoSecret();
    void cleanupTestCase();

private:
    QByteArray loginPassword_;
    QByteArray recordPassword_;
    QByteArray recordLine_;
    // Typed into the change dialog's password boxes, which the lock closes unsaved.
    QByteArray typedPassword_;
    // A secret left in memory on purpose, in plain text: the scan must find it.
    QByteArray keptOnPurpose_;
    std::string keptPlain_;
    std::unique_ptr<tessarind::testing::RunningMain> running_;
};

void TestLockMemory::initTestCase() {
#ifndef TESSARIND_WIPES_FREED_BLOCKS
    QSKIP("This build's allocator keeps freed blocks aside unwiped (a sanitizer build): only "
          "the program's own allocator is measured.");
#endif
    loginPassword_ = maskedSecret(14);
    recordPassword_ = maskedSecret(14);
    const QByteArray note = maskedSecret(14);
    recordLine_ = masked("NC1=") + note;
    typedPassword_ = maskedSecret(14);
    keptOnPurpose_ = maskedSecret(14);
    appendUnmasked(keptPlain_, keptOnPurpose_);

    running_ = std::make_unique<tessarind::testing::RunningMain>();
    {
        std::string plain;
        plain.reserve(512);
        plain += "[General]\nUName=Ann\nPWord=";
        appendUnmasked(plain, loginPassword_);
        plain += "\n[Web]\nNumber=2\nSN1=Bank\nSA1=bank.example\nUN1=ann-web\nPW1=";
        appendUnmasked(plain, recordPassword_);
        plain += "\nNC1=";
        appendUnmasked(plain, note);
        plain += "\nSN2=Shop\nSA2=shop.example\nUN2=ann-shop\nPW2=shop-pw\nNC2=\n";
        running_->folder.writeStore(plain);
        tessarind::platform::wipeString(plain);
    }
    tessarind::mainwin::MainServices services =
        tessarind::testing::testServices(running_->messages, running_->shell);
    running_->main = std::make_unique<Main>(running_->folder.path(), std::move(services));
    Main& main = *running_->main;
    main.Form_Load();

    // The login password typed as a user types it, then wiped from the test's hands.
    auto* form = openForm<tessarind::identity::Identify>(main);
    QVERIFY(form != nullptr);
    {
        QString typed;
        typed.reserve(loginPassword_.size());
        for (const char c : loginPassword_)
            typed.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(c ^ kMask))));
        QTest::keyClicks(child<QLineEdit>(form, "PWord"), typed);
        tessarind::forms::wipeText(typed);
    }
    QTest::mouseClick(child<QPushButton>(form, "cmdOK"), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    // The record's password goes through the clipboard, the shown grid and its change
    // dialog, where a new one is typed and left unsaved when the lock comes.
    main.currentGrid()->setCurrentRow(1);
    QVERIFY(tessarind::testing::trigger(main, "CopyPassword"));
    child<QAction>(&main, "ShowPasswords")->setChecked(true);
    QTest::qWait(20);
    // The profile dialog reads the login password to compare with.
    QVERIFY(tessarind::testing::trigger(main, "chgUsrProf"));
    auto* profile = openForm<tessarind::identity::ChangeUserProfile>(main);
    QVERIFY(profile != nullptr);
    QTest::mouseClick(child<QPushButton>(profile, "cmdCancel"), Qt::LeftButton);
    QTRY_VERIFY(openForm<tessarind::identity::ChangeUserProfile>(main) == nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(tessarind::testing::trigger(main, "ChangeEnt"));
    auto* dialog = openForm<tessarind::recorddialogs::RecordDialog>(main);
    QVERIFY(dialog != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    {
        QString typed;
        typed.reserve(typedPassword_.size());
        for (const char c : typedPassword_)
            typed.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(c ^ kMask))));
        int passwordBoxes = 0;
        for (QLineEdit* box : dialog->findChildren<QLineEdit*>()) {
            if (box->echoMode() == QLineEdit::Password) {
                box->selectAll();
                QTest::keyClicks(box, typed);
                ++passwordBoxes;
            }
        }
        tessarind::forms::wipeText(typed);
        QVERIFY(passwordBoxes > 0);
    }

    QVERIFY(tessarind::testing::trigger(main, "Lock"));
    QVERIFY(main.isLocked());
    // The windows the lock closed are deleted once the event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(20);
}

void TestLockMemory::lockedMemoryHoldsNoSecret_data() {
    QTest::addColumn<QByteArray>("needle"); // masked
    QTest::addColumn<bool>("held");
    QTest::newRow("record password, as stored") << recordPassword_ << false;
    QTest::newRow("record password, as shown") << asUtf16(recordPassword_) << false;
    QTest::newRow("a whole line of the working copy") << recordLine_ << false;
    QTest::newRow("login password, as stored") << loginPassword_ << false;
    QTest::newRow("login password, as typed") << asUtf16(loginPassword_) << false;
    QTest::newRow("password typed into a dialog the lock closed")
        << asUtf16(typedPassword_) << false;
    // The scan itself: what is there is found.
    QTest::newRow("a secret the test holds") << keptOnPurpose_ << true;
}

void TestLockMemory::lockedMemoryHoldsNoSecret() {
    QFETCH(QByteArray, needle);
    QFETCH(bool, held);
    const Scan scan = processMemoryHolds(needle);
    if (scan == Scan::Unreadable)
        QSKIP("This process cannot read its own memory through /proc/self/mem.");
    if (held)
        QVERIFY2(scan == Scan::Found, "the scan missed a secret that is there");
    else
        QVERIFY2(scan == Scan::NotFound, "the secret is still in the locked program's memory");
}

void TestLockMemory::cleanupTestCase() {
    tessarind::platform::wipeString(keptPlain_);
    running_.reset();
}

QTEST_MAIN(TestLockMemory)
#include "tst_lockmemory.moc"
