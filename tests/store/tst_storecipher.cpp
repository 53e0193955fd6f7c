// The store cipher: its generator, its key schedule and its file handling. Every store ever
// written depends on these exact bytes, so the known-answer vectors below must never change.
#include "store/CipherKey.h"
#include "store/KeystreamGenerator.h"
#include "store/KeystreamLanes.h"
#include "store/StoreCipher.h"
#include "support/FileChecks.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <string>
#include <system_error>

using tessarind::store::applyStoreKeystream;
using tessarind::store::applyStoreKeystreamAt;
using tessarind::store::FEAD;
using tessarind::store::KeystreamGenerator;
using tessarind::store::roundHalfToEven16;
using tessarind::testing::allByteValues;
using tessarind::testing::TestProgramFolder;

namespace {

// The cipher as the algorithm reads, one generator step at a time: the reference that the
// jump-based implementation must match byte for byte.
std::string cipherByLiteralSteps(std::string bytes, const std::string& key) {
    KeystreamGenerator generator;
    // Keeps its value from one key character to the next. A character of code 0 draws nothing, so
    // it reseeds with what the character before it left, or with 0 if it comes first.
    std::int16_t held = 0;
    for (const char character : key) {
        // Goes through unsigned char because plain char may be signed: code 255 would otherwise
        // become -1 and, compared with an unsigned counter, make the loop run about four thousand
        // million times.
        const auto code = static_cast<unsigned char>(character);
        for (unsigned i = 0; i < code; ++i)
            held = roundHalfToEven16(generator.nextValue());
        // Only the character's last draw counts here; the earlier ones just move the generator on.
        // Draws lie below 1, so the rounded seed is 0 or 1.
        generator.reseed(held);
    }
    std::size_t position = 0;
    for (char& byte : bytes) {
        // Scales a draw in [0, 1) to a whole byte: 0.5 gives 128, and the largest draw still gives
        // 255.
        const auto keystream = static_cast<unsigned char>(generator.nextValue() * 256.0);
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ keystream);
        // One-based walk over the key that wraps to 1 after the last character: three characters
        // give 1, 2, 3, 1 and so on, so byte n uses key[n % 3].
        position = position + 1 > key.size() ? 1 : position + 1;
        const auto code = static_cast<unsigned char>(key[position - 1]);
        // With the draw that made the keystream byte, each byte costs 1 + 2 * code steps: 163 for
        // code 81, 511 for code 255 and a single one for code 0.
        for (unsigned i = 0; i < 2U * code; ++i)
            generator.nextValue();
    }
    return bytes;
}

// One draw a byte from `state`, then one jump: what the lane forms must give.
std::string keystreamOneByOne(std::string bytes, std::uint64_t state,
                              const KeystreamGenerator::Jump& step) {
    for (char& byte : bytes) {
        // The top 8 of the 32 output bits are the same byte that cipherByLiteralSteps gets by
        // multiplying the draw by 256. The output is taken before the state moves on, so the first
        // byte uses the starting state itself.
        const auto keystream = static_cast<unsigned char>(KeystreamGenerator::output(state) >> 24);
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ keystream);
        // Relies on unsigned 64-bit arithmetic wrapping round. One multiplication and addition
        // stand for all the steps that the jump was built for.
        state = state * step.multiplier + step.increment;
    }
    return bytes;
}

// Works on its own copy, so the caller's text stays available for comparison. The key's length
// travels in the view, which lets a key hold a zero byte.
std::string applied(std::string bytes, std::string_view key) {
    applyStoreKeystream({reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()}, key);
    return bytes;
}

} // namespace

// Lets the lane form be a column of a data-driven test, whose values travel through QVariant.
Q_DECLARE_METATYPE(tessarind::store::LaneForm)

class StoreCipherTest : public QObject {
    Q_OBJECT

private slots:
    void generatorIsPinned() {
        KeystreamGenerator generator;
        // Braces evaluate their elements from left to right, so the three draws are stored in the
        // order they were made.
        const std::uint32_t first[] = {generator.nextBits(), generator.nextBits(),
                                       generator.nextBits()};
        QCOMPARE(first[0], 0x152ca78dU);
        QCOMPARE(first[1], 0x3eeae017U);
        QCOMPARE(first[2], 0xc010fd86U);
        // 1 is one of the two seeds that the key schedule can produce.
        generator.reseed(1);
        QCOMPARE(generator.nextBits(), 0xfb02b4afU);
    }

    void knownAnswer_data() {
        QTest::addColumn<QByteArray>("plain");
        // Must be lower case, because toHex() writes lower-case digits and the comparison is
        // exact.
        QTest::addColumn<QByteArray>("cipherHex");
        QTest::newRow("profile") << QByteArray("[General]\r\nUName=Ann\r\nPWord=s3cret\r\n")
                                 << QByteArray(
                                        "6481503a2eab1a0c81082cdcbbfc0fc69c3a3b7cbf7bc823d6f1b3"
                                        "3570dc8cddb7a1caff");
        QTest::newRow("all byte values")
            << QByteArray::fromStdString(allByteValues(1))
            << QByteArray("3fc737574fdc7d67d40c2c82f9906cacb16a4701a6648e63a19acd131ff2f1b0"
                          "f2f4e5d698adeb597d536319d658722c77282d89eb5eea8830326ab9ec03eb74"
                          "9e68300cbf26f4435361c7df464fab399590a226adde19c9129bac200cfb8dda"
                          "8b15e6c57dbd9845a153fbdb4afa6fe7941ec15e282620bb8ec9f6ac109885c8"
                          "5728418e405edcaa678f41ba8eb97a267f53a4310f244ee375d2b778585467fa"
                          "f47fb9b6ff9c064b7f7a303fe0163d05301dbe54e16d194e8c51facfee4e9c1b"
                          "694977181dd5dca06763691db48eb43707384962e185438a076c90cb00be9e6d"
                          "ccc68f70dcf78180659eeac4f583c81cc0eb28619421d8a240a45885b85ea33a");
    }
    // Pins the generator and the build's key together: a change to either makes every stored
    // file unreadable, and fails here.
    void knownAnswer() {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipherHex);
        const std::string cipher = applied(plain.toStdString(), tessarind::store::kCipherKey);
        QCOMPARE(QByteArray::fromStdString(cipher).toHex(), cipherHex);
    }

    void jumpEqualsSteps_data() {
        QTest::addColumn<quint64>("steps");
        // 163 and 511 are the distances the cipher moves per byte for key codes 81 and 255; 0 must
        // leave the generator where it is.
        for (const quint64 steps : {0ULL, 1ULL, 2ULL, 3ULL, 163ULL, 511ULL, 100003ULL})
            QTest::addRow("%llu", steps) << steps;
    }
    void jumpEqualsSteps() {
        QFETCH(quint64, steps);
        KeystreamGenerator stepped;
        KeystreamGenerator jumped;
        stepped.reseed(1);
        jumped.reseed(1);
        for (quint64 i = 0; i < steps; ++i)
            stepped.nextBits();
        jumped.discard(steps);
        // Compared before the next draw moves both on. The whole state is the stricter check,
        // since a draw shows only 32 bits derived from it.
        QCOMPARE(jumped.state(), stepped.state());
        QCOMPARE(jumped.nextBits(), stepped.nextBits());
    }

    void roundsHalfToEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("below half") << 0.4999999 << 0;
        // A draw of exactly one half is where rounding rules differ: rounding it up would reseed
        // with 1 instead of 0 and change the whole keystream after it.
        QTest::newRow("exact half goes to even 0") << 0.5 << 0;
        QTest::newRow("above half") << 0.5000001 << 1;
        QTest::newRow("one and a half goes to 2") << 1.5 << 2;
        QTest::newRow("two and a half goes to 2") << 2.5 << 2;
        // This is 1 - 2^-32, the draw nearest to 1. The two rows above it lie outside the range of
        // draws and only pin the rounding rule.
        QTest::newRow("largest draw") << 0.99999999976716936 << 1;
    }
    void roundsHalfToEven() {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(int(roundHalfToEven16(value)), rounded);
    }

    // Key characters of code 0, 255 and several characters: the schedule and the discards
    // after every byte follow the key walk exactly.
    void matchesLiteralSteps_data() {
        // Keys are built with an explicit length where they hold a zero byte, which would
        // otherwise end the string there.
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("build key") << QByteArray(tessarind::store::kCipherKey);
        QTest::newRow("code 1") << QByteArray("\x01", 1);
        QTest::newRow("code 255") << QByteArray("\xff", 1);
        QTest::newRow("code 0") << QByteArray("\x00", 1);
        // The third character draws nothing and reseeds with the value held from "b", a case that
        // a schedule resetting it for each character would get wrong.
        QTest::newRow("several with a 0") << QByteArray("ab\x00z", 4);
        QTest::newRow("two characters") << QByteArray("Q\xfe", 2);
    }
    void matchesLiteralSteps() {
        QFETCH(QByteArray, key);
        // A length that is no multiple of 8 also covers the tail after the interleaved lanes.
        const std::string plain = allByteValues(3) + "odd";
        // The text is 3 * 256 + 3 = 771 bytes: 96 groups of 8 and a tail of 3.
        const std::string expected = cipherByLiteralSteps(plain, key.toStdString());
        QCOMPARE(applied(plain, key.toStdString()), expected);
        // The keystream is combined by exclusive or, so applying it again with the same key
        // deciphers.
        QCOMPARE(applied(expected, key.toStdString()), plain);
    }

    // Every lane form, at lengths around its steps of 8 and 32 bytes and the vectors' tail,
    // from states whose top bits (the rotation) take every value.
    void laneFormsMatchOneByOne_data() {
        using tessarind::store::LaneForm;
        QTest::addColumn<LaneForm>("form");
        QTest::addColumn<int>("length");
        const std::pair<LaneForm, const char*> forms[] = {{LaneForm::Words, "words"},
                                                          {LaneForm::Vectors256, "256-bit"},
                                                          {LaneForm::Vectors512, "512-bit"}};
        for (const auto& [form, name] : forms)
            for (const int length : {0, 1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 4096 + 31})
                QTest::addRow("%s, %d bytes", name, length) << form << length;
    }
    void laneFormsMatchOneByOne() {
        QFETCH(tessarind::store::LaneForm, form);
        QFETCH(int, length);
        // Skips just this row; running vector instructions that the processor lacks would end the
        // whole test program.
        if (!tessarind::store::runsHere(form))
            QSKIP("this processor has no such vectors");
        // Rounds up to whole runs of 256 and then cuts: 4127 bytes take 17 runs, 4352 bytes.
        // Length 0 makes one run and cuts it to nothing.
        std::string plain = allByteValues(length / 256 + 1);
        plain.resize(static_cast<std::size_t>(length));
        for (const unsigned code : {0U, 81U, 255U}) {
            // The same distance per byte as in the cipher, here with one code for all bytes: 1,
            // 163 and 511 steps.
            const auto step = KeystreamGenerator::Jump::ofSteps(1 + 2ULL * code);
            for (const std::uint64_t state : {0x853c49e6748fea9bULL, 0ULL, ~0ULL}) {
                std::string lanes = plain;
                auto* first = reinterpret_cast<unsigned char*>(lanes.data());
                tessarind::store::applyLaneKeystream(form, {first, lanes.size()}, state, step);
                // Code and state are loop variables, not data rows, so the message has to name
                // them.
                QVERIFY2(lanes == keystreamOneByOne(plain, state, step),
                         qPrintable(QString("code %1, state %2").arg(code).arg(state)));
            }
        }
    }

    // The encryptor enciphers a file block by block, and start-up deciphers a large one in parts
    // on several threads: every split must give the bytes of one pass over the whole file,
    // whatever the key's length and the parts' ends.
    void partsGiveTheWholeFilesBytes_data() {
        QTest::addColumn<QByteArray>("key");
        // Offsets where one part ends and the next begins, in ascending order. The end of the text
        // is left out, as the test appends it.
        QTest::addColumn<QList<int>>("cuts");
        QTest::newRow("build key, uneven parts")
            << QByteArray(tessarind::store::kCipherKey) << QList<int>{1, 7, 8, 100, 531};
        QTest::newRow("build key, one byte at a time at the end")
            << QByteArray(tessarind::store::kCipherKey) << QList<int>{765, 766, 767};
        // The cuts start parts at key positions 2, 1, 2, 2, 0 and 1, so a part that began its walk
        // at the first character would fail.
        QTest::newRow("three characters, cuts inside a key walk")
            << QByteArray("a\x00\xff", 3) << QList<int>{2, 4, 5, 299, 300, 301};
        QTest::newRow("two characters, even cuts") << QByteArray("Q\xfe", 2) << QList<int>{2, 64};
    }
    void partsGiveTheWholeFilesBytes() {
        QFETCH(QByteArray, key);
        QFETCH(QList<int>, cuts);
        const std::string plain = allByteValues(3);
        std::string parts = plain;
        auto* first = reinterpret_cast<unsigned char*>(parts.data());
        int begin = 0;
        cuts.append(static_cast<int>(parts.size()));
        // Last part first: the parts do not depend on one another.
        for (qsizetype i = cuts.size() - 1; i >= 0; --i) {
            begin = i == 0 ? 0 : cuts[i - 1];
            // The offset fixes both the key position and how far the generator has moved. For the
            // key "a", 0, 255, offset 301 means 100 walks of 195 + 1 + 511 = 707 steps and one
            // more byte of 195: 70895 steps, continuing at the second character.
            applyStoreKeystreamAt({first + begin, static_cast<std::size_t>(cuts[i] - begin)},
                                  key.toStdString(), static_cast<std::uint64_t>(begin));
        }
        // Checked against the literal steps and not against applied(), so a mistake common to both
        // fast paths would still show.
        QCOMPARE(parts, cipherByLiteralSteps(plain, key.toStdString()));
    }

    void differentKeysGiveDifferentStreams() {
        // Enciphering zero bytes yields the keystream itself.
        const std::string plain(64, '\0');
        QVERIFY(applied(plain, "\x01") != applied(plain, "\x02"));
        // Both keys have the same characters and the same total of codes, so only their order can
        // make the streams differ.
        QVERIFY(applied(plain, "ab") != applied(plain, "ba"));
    }

    void fileOutputIsAsLongAsInput() {
        TestProgramFolder folder;
        folder.write("in", allByteValues(4));
        FEAD(folder.file("in"), folder.file("out"), tessarind::store::kCipherKey);
        QCOMPARE(folder.read("out").size(), size_t(1024));
        // There is no separate decipher call: a second pass with the same key restores the input.
        FEAD(folder.file("out"), folder.file("back"), tessarind::store::kCipherKey);
        QCOMPARE(folder.read("back"), allByteValues(4));
    }

    void emptyOrMissingInputWritesNothing() {
        TestProgramFolder folder;
        FEAD(folder.file("missing"), folder.file("created"), tessarind::store::kCipherKey);
        QCOMPARE(folder.read("missing"), std::string());
        QCOMPARE(folder.read("created"), std::string());

        folder.write("existing", "keep me");
        // A missing input is no error to the caller, and the output must not be emptied before the
        // input is known to exist.
        FEAD(folder.file("missing"), folder.file("existing"), tessarind::store::kCipherKey);
        QCOMPARE(folder.read("existing"), std::string("keep me"));
    }

    void longerOutputKeepsItsTail() {
        TestProgramFolder folder;
        folder.write("in", "abc");
        folder.write("out", "0123456789");
        // FEAD overwrites from the start without truncating: 3 bytes go over the first 3 of 10 and
        // the other 7 stay. A caller that needs an exact copy must start from an output no longer
        // than the input.
        FEAD(folder.file("in"), folder.file("out"), tessarind::store::kCipherKey);
        const std::string out = folder.read("out");
        QCOMPARE(out.size(), size_t(10));
        QCOMPARE(out.substr(3), std::string("3456789"));
        QCOMPARE(out.substr(0, 3), applied("abc", tessarind::store::kCipherKey));
    }

    void unwritableOutputThrows() {
        TestProgramFolder folder;
        folder.write("in", "abc");
        // Unlike a missing input, an output that cannot be opened, here because its parent folders
        // do not exist, is reported by an exception that callers must expect.
        QVERIFY_THROWS_EXCEPTION(
            std::system_error,
            FEAD(folder.file("in"), folder.file("no/such/folder"), tessarind::store::kCipherKey));
    }
};

// Runs on a core application without a window system, so the test needs no display.
QTEST_GUILESS_MAIN(StoreCipherTest)
#include "tst_storecipher.moc"
