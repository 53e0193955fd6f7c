// The auto-type sequence as the options store it: its placeholders, delays, literal braces
// and plain text, and the placeholder named when one is not ours.
#include "autotype/AutoTypeSequence.h"

#include <QTest>

using tessarind::autotype::parseSequence;
using tessarind::autotype::SequenceError;
using tessarind::autotype::TypeStep;
using Steps = std::vector<TypeStep>;
using Kind = TypeStep::Kind;

// Lets a list of steps be a column of the test data. The macro has to stand at global scope,
// outside any namespace.
Q_DECLARE_METATYPE(Steps)

namespace {

// The helpers fill the fields a kind does not use with empty text and 0, because the tests compare
// whole steps.
TypeStep text(const char* characters) {
    return {Kind::Text, characters, 0};
}
TypeStep key(Kind kind) {
    return {kind, {}, 0};
}
TypeStep delay(int ms) {
    return {Kind::Delay, {}, ms};
}

} // namespace

// Two table-driven tests split the parser's results: sequences that give steps, and sequences
// refused with the offending part. Qt Test runs each slot once per row of the function with the
// same name and `_data` at its end.
class AutoTypeSequenceTest : public QObject {
    Q_OBJECT

private slots:
    void readsSteps_data() {
        QTest::addColumn<QByteArray>("sequence");
        QTest::addColumn<Steps>("steps");
        QTest::newRow("default") << QByteArray("{USERNAME}{TAB}{PASSWORD}{ENTER}")
                                 << Steps{key(Kind::UserName), key(Kind::Tab), key(Kind::Password),
                                          key(Kind::Enter)};
        QTest::newRow("case ignored")
            << QByteArray("{username}{Tab}") << Steps{key(Kind::UserName), key(Kind::Tab)};
        QTest::newRow("empty") << QByteArray("") << Steps{};
        // Both ends of the accepted range, 0 and 10000; the refused rows below hold their
        // neighbours, -1 and 10001.
        QTest::newRow("delays") << QByteArray("{DELAY=0}{DELAY=250}{DELAY=10000}")
                                << Steps{delay(0), delay(250), delay(10000)};
        QTest::newRow("text around placeholders")
            << QByteArray("user: {USERNAME} ok{ENTER}")
            << Steps{text("user: "), key(Kind::UserName), text(" ok"), key(Kind::Enter)};
        // `{{}` stands for `{` and `{}}` for `}`. The result has to be a single text step, not
        // five, so literal braces merge with the text on both sides.
        QTest::newRow("literal braces join the text")
            << QByteArray("a{{}b{}}c") << Steps{text("a{b}c")};
        // Reads as `{{}` followed by `{}}`; taking the first `}` after each `{` without regard to
        // the literal forms would break this row.
        QTest::newRow("braces alone") << QByteArray("{{}{}}") << Steps{text("{}")};
        // Outside a placeholder a closing brace needs no escape.
        QTest::newRow("lone closing brace") << QByteArray("x}y") << Steps{text("x}y")};
        // Characters of two, three and four UTF-8 bytes have to come through whole, in one step.
        QTest::newRow("non-ASCII text")
            << QByteArray("ä€😀{TAB}") << Steps{text("ä€😀"), key(Kind::Tab)};
    }
    void readsSteps() {
        QFETCH(QByteArray, sequence);
        QFETCH(Steps, steps);
        const auto parsed = parseSequence(sequence.toStdString());
        // Checked first, since std::get throws when the result holds an error; a failed QVERIFY
        // leaves the function.
        QVERIFY(std::holds_alternative<Steps>(parsed));
        QVERIFY(std::get<Steps>(parsed) == steps);
    }

    // The error has to quote the sequence as written, braces included.
    void namesWhatIsNotOurs_data() {
        QTest::addColumn<QByteArray>("sequence");
        QTest::addColumn<QByteArray>("named");
        QTest::newRow("unknown") << QByteArray("{USERNAME}{F5}{ENTER}") << QByteArray("{F5}");
        // Empty braces are neither a placeholder nor one of the literal brace forms.
        QTest::newRow("empty braces") << QByteArray("a{}b") << QByteArray("{}");
        QTest::newRow("delay too long")
            << QByteArray("{DELAY=10001}") << QByteArray("{DELAY=10001}");
        QTest::newRow("delay negative") << QByteArray("{DELAY=-1}") << QByteArray("{DELAY=-1}");
        QTest::newRow("delay without digits") << QByteArray("{DELAY=}") << QByteArray("{DELAY=}");
        QTest::newRow("delay with a unit")
            << QByteArray("{DELAY=5ms}") << QByteArray("{DELAY=5ms}");
        // With no closing brace the quoted part runs to the end of the sequence.
        QTest::newRow("unclosed at the end") << QByteArray("x{USER") << QByteArray("{USER");
        // Here it stops before the next `{`, so the intact `{ENTER}` is not blamed.
        QTest::newRow("unclosed before another") << QByteArray("{TAB{ENTER}") << QByteArray("{TAB");
    }
    void namesWhatIsNotOurs() {
        QFETCH(QByteArray, sequence);
        QFETCH(QByteArray, named);
        const auto parsed = parseSequence(sequence.toStdString());
        QVERIFY(std::holds_alternative<SequenceError>(parsed));
        QCOMPARE(QByteArray::fromStdString(std::get<SequenceError>(parsed).placeholder), named);
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(AutoTypeSequenceTest)
#include "tst_autotypesequence.moc"
