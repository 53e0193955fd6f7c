// Stores that no Tessarind wrote: truncated, bit-flipped, random, empty and huge stores, and
// working copies with every oddity a hand edit can bring. Each start ends in the start-up
// message or in a form with a sound reading of the file; nothing crashes or hangs, and after
// the exit the store is byte for byte what it was.
#include "identity/Identify.h"
#include "identity/NwUser.h"
#include "mainwin/MainWindow.h"
#include "store/CipherKey.h"
#include "store/StoreCipher.h"
#include "support/MainTestSupport.h"
#include "support/TestProgramFolder.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

using tessarind::identity::Identify;
using tessarind::identity::NwUser;
using tessarind::mainwin::Main;
using tessarind::testing::openForm;
using tessarind::testing::RecordedMessages;
using tessarind::testing::TestProgramFolder;

namespace {

const QString kStartUpFailure = QStringLiteral("An error has occured. This program will now exit.");

// The well-formed store from which the cut and bit-flipped rows are made. Its second web site
// lacks some keys, so even the undamaged text has gaps.
const std::string kGood =
    "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=2\nSN1=Bank\nSA1=b.example\n"
    "UN1=ann\nPW1=s3cret\nNC1=n\nSN2=Mail\nPW2=x\n[Email]\nNumber=1\nSN1=Box\n"
    "[Misc]\nNumber=0\n";

// Deterministic noise: the same bytes in every run.
std::string randomBytes(std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    std::uint64_t state = seed;
    for (char& byte : bytes) {
        // A linear congruential step. The unsigned product wraps modulo 2^64, which the language
        // defines, so the bytes are the same on every platform. The top byte is taken because the
        // low bits of such a generator repeat after short periods.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        byte = static_cast<char>(state >> 56U);
    }
    return bytes;
}

// Works in place on its own copy of the text, so the result is as long as the input and positions
// in the file match positions in the plain text.
std::string enciphered(std::string plain) {
    auto* first = reinterpret_cast<unsigned char*>(plain.data());
    tessarind::store::applyStoreKeystream({first, plain.size()}, tessarind::store::kCipherKey);
    return plain;
}

// The size is passed along because enciphered and random bytes may contain NUL, at which a
// conversion from a C string would stop.
QByteArray raw(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string withAnn(const std::string& body) {
    return "[General]\nUName=Ann\nPWord=pw\n" + body;
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

private slots:
    void badStoresEndSoundlyAndLoseNothing_data() {
        QTest::addColumn<QByteArray>("storeFile"); // the bytes on disk, enciphered

        QTest::newRow("empty store") << QByteArray();
        QTest::newRow("random 4 KB") << raw(randomBytes(4096, 1));
        QTest::newRow("random 1 MB") << raw(randomBytes(1 << 20, 2));
        QTest::newRow("100 MB") << raw(
            enciphered(withAnn("[Web]\nNumber=1\nSN1=") + std::string(100 << 20, 'x') + "\n"));
        const std::string good = enciphered(kGood);
        // Positions in the plain text: 9 bytes keep just `[General]`, 20 end after the line with
        // the user name, and the last cut takes only the final newline.
        for (const std::size_t cut :
             {std::size_t{1}, std::size_t{9}, std::size_t{20}, good.size() / 2, good.size() - 1})
            QTest::addRow("cut after %zu bytes", cut) << raw(good.substr(0, cut));
        // The store is 148 bytes or 1184 bits long, so the step is 98 and the bits 3, 101, 199 and
        // so on up to 1179 are flipped, one in each row. Bit 101, for example, is bit 5 of byte
        // 12.
        for (std::size_t bit = 3; bit < good.size() * 8; bit += good.size() * 8 / 12) {
            std::string flipped = good;
            flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
            QTest::addRow("bit %zu flipped", bit) << raw(flipped);
        }

        const auto plain = [](const char* name, const std::string& text) {
            QTest::newRow(name) << raw(enciphered(text));
        };
        plain("duplicate sections", withAnn("[Web]\nNumber=1\nSN1=a\n[WEB]\nNumber=5\n"));
        plain("duplicate keys", withAnn("[Web]\nNumber=1\nnumber=7\nSN1=a\nSN1=b\n"));
        plain("duplicate user", "[General]\nUName=Ann\nPWord=pw\nUName=Bob\n[General]\nPWord=q\n");
        plain("lines without '='", withAnn("[Web]\nNumber\n=\nSN1\nNumber=1\n"));
        plain("no final newline", withAnn("[Web]\nNumber=1\nSN1=a"));
        plain("CR-only line ends", "[General]\rUName=Ann\rPWord=pw\r[Web]\rNumber=1\rSN1=a\r");
        plain("mixed line ends", "[General]\r\nUName=Ann\rPWord=pw\n[Web]\r\nNumber=1\n\rSN1=a");
        // The length is given because a string made from the literal alone would end at its first
        // NUL.
        plain("NUL bytes", withAnn(std::string("[Web]\nNumber=1\nSN1=a\0b\n\0\0[Misc\0]\n", 31)));
        // The literal is split after `\xFF` because a hex escape takes every hex digit that
        // follows, and the `eb` of the section name would become part of it.
        plain("invalid UTF-8", withAnn("[W\xFF"
                                       "eb]\n[Web]\nNumber=1\nSN1=\xC3\x28\xFE\n\xE2\x82=1\n"));
        // 4000000000 does not fit a signed 32-bit number, so a record number read from a key name
        // must cope with that too.
        plain("keys far above the count",
              withAnn("[Web]\nNumber=1\nSN1=a\nSN999999=b\nPW4000000000=c\n"));
        plain("section names with blanks and brackets", withAnn("[ Web ]\nNumber=1\n[[Web]]\n"));
        plain("a user without a password", "[General]\nUName=Ann\n");
        plain("a password without a user", "[General]\nPWord=pw\n");
        for (const char* count :
             {"", " 1", "1 ", "01", "0x1", "1e2", "+1", "-0", "1.0", "\xEF\xBC\x91", "2147483648",
              "1000000", "1000001", "99999999999999999999999", "1;2", "one"}) {
            // The row name quotes the count, so that blanks and the empty value can be told apart
            // in the output. Among the values are a full-width digit one and 2147483648, the first
            // number too large for a signed 32-bit integer.
            QTest::addRow("Number=\"%s\"", count)
                << raw(enciphered(withAnn(std::string("[Web]\nNumber=") + count + "\nSN1=a\n")));
        }
    }
    void badStoresEndSoundlyAndLoseNothing() {
        QFETCH(QByteArray, storeFile);
        TestProgramFolder folder;
        const std::string before(storeFile.constData(), static_cast<std::size_t>(storeFile.size()));
        folder.write("Tessarind.ini", before);

        auto messages = std::make_shared<RecordedMessages>();
        Main main(folder.path(), tessarind::testing::testServices(messages));
        // Connected before Form_Load, since a store that cannot be read ends the program inside
        // that call.
        QSignalSpy ended(&main, &Main::programEnded);
        main.Form_Load();

        if (ended.count() == 0) {
            // A form is open on a sound reading of the store; the login takes the stored
            // password where there is one, and the exit leaves the store as it was.
            auto* login = openForm<Identify>(main);
            auto* firstRun = openForm<NwUser>(main);
            QVERIFY(login != nullptr || firstRun != nullptr);
            // The login is refused where the store's password is not `pw`. It can also succeed and
            // still end the program, as a malformed count does when a tab is filled, so `ended` is
            // asked again before Exit is used.
            if (login != nullptr && tessarind::testing::logIn(main, QStringLiteral("pw")) &&
                ended.count() == 0 && main.isVisible()) {
                main.Exit_Click();
            } else if (ended.count() == 0) {
                // The two forms have different types, so one arm is cast to give the expression
                // their common base. Either form is left through its button `cmdExit`.
                QDialog* form = login != nullptr ? static_cast<QDialog*>(login) : firstRun;
                auto* exit = form->findChild<QPushButton*>(QStringLiteral("cmdExit"));
                QVERIFY(exit != nullptr);
                QTest::mouseClick(exit, Qt::LeftButton);
            }
        } else {
            QCOMPARE(messages->texts(), QStringList{kStartUpFailure});
        }
        // Whichever way was taken, the program must report its end exactly once, and only then is
        // the store compared with the bytes written at the start.
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(folder.isAtRest());
        QVERIFY(folder.read("Tessarind.ini") == before);
    }
};

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
