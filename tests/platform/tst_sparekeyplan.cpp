// Which spare keycode types each character beyond the layout, and when the map changes: every
// distinct character on its own keycode in one change before the text; with too few keycodes,
// the least recently used one changes, never one typed on since the last change.
#include "platform/SpareKeyPlan.h"

#include <QTest>

using tessarind::platform::planSpareKeys;
using tessarind::platform::SpareKeyPlan;

namespace {

// A text as letters: '.' is a character of the layout, any other letter one beyond it.
std::vector<unsigned long> missingOf(const QString& text) {
    std::vector<unsigned long> missing;
    for (const QChar c : text)
        missing.push_back(c == u'.' ? 0 : c.unicode());
    return missing;
}

// The plan written back as text: per character its keycode ('-' for the layout's), then each
// change as "@index:code=letter,...".
QString describe(const SpareKeyPlan& plan) {
    QStringList codes;
    for (const unsigned code : plan.codes)
        codes << (code == 0 ? QStringLiteral("-") : QString::number(code));
    QString text = codes.join(u' ');
    for (const SpareKeyPlan::Remap& remap : plan.remaps) {
        QStringList bindings;
        for (std::size_t i = 0; i < remap.codes.size(); ++i)
            bindings << QStringLiteral("%1=%2")
                            .arg(remap.codes[i])
                            .arg(QChar(char16_t(remap.symbols[i])));
        text += QStringLiteral(" @%1:%2").arg(remap.before).arg(bindings.join(u','));
    }
    return text;
}

} // namespace

class SpareKeyPlanTest : public QObject {
    Q_OBJECT

private slots:
    void plansTheKeycodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("spares");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("emptiedAfter");

        QTest::newRow("all in the layout") << "..." << 2 << "- - -"
                                           << "";
        QTest::newRow("one change before the text, repeats on the same key")
            << ".a.ba" << 3 << "- 200 - 201 200 @1:200=a,201=b"
            << "200 201";
        QTest::newRow("one keycode, one change per new character")
            << "aab" << 1 << "200 200 200 @0:200=a @2:200=b"
            << "200";
        // c takes a's key (used longest ago); a then takes b's, not typed on since; b waits.
        QTest::newRow("least recently used reused, in as few changes as it can")
            << "abcab" << 2 << "200 201 200 201 200 @0:200=a,201=b @2:200=c,201=a @4:200=b"
            << "200 201";
        QTest::newRow("a key typed on again is not the least recently used")
            << "abac" << 2 << "200 201 200 201 @0:200=a,201=b @3:201=c"
            << "200 201";
    }
    void plansTheKeycodes() {
        QFETCH(QString, text);
        QFETCH(int, spares);
        QFETCH(QString, plan);
        QFETCH(QString, emptiedAfter);
        std::vector<unsigned> codes;
        for (int i = 0; i < spares; ++i)
            codes.push_back(200 + static_cast<unsigned>(i));
        const SpareKeyPlan made = planSpareKeys(missingOf(text), codes);
        QCOMPARE(describe(made), plan);
        QStringList used;
        for (const unsigned code : made.used)
            used << QString::number(code);
        QCOMPARE(used.join(u' '), emptiedAfter);
    }

    // Without a spare keycode a character beyond the layout cannot be typed: nothing is.
    void noSpareKeycodeNoPlan() {
        QVERIFY(planSpareKeys(missingOf("a.b"), {}).codes.empty());
        QCOMPARE(planSpareKeys(missingOf(".."), {}).codes.size(), std::size_t(2));
    }
};

QTEST_GUILESS_MAIN(SpareKeyPlanTest)
#include "tst_sparekeyplan.moc"
