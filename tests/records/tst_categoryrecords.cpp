#include "records/Categories.h"
#include "records/CategoryRecords.h"
#include "records/ProfileAccess.h"

#include <QTest>

#include <array>
#include <random>
#include <string>
#include <string_view>

using tessarind::platform::IniDocument;
using tessarind::records::CategoryDescription;
using tessarind::records::FieldDescription;
using tessarind::records::ProfileAccess;

namespace {

// A category whose prefixes end in digits and run into each other: its record numbers cannot
// be told from the key's last digits alone.
const CategoryDescription& digitCategory() {
    static const std::array<FieldDescription, 3> fields = [] {
        std::array<FieldDescription, 3> made{};
        made[0].prefix = "A";
        made[1].prefix = "A1";
        made[2].prefix = "b2x";
        return made;
    }();
    static const CategoryDescription category = [] {
        CategoryDescription made{};
        made.section = "Digits";
        made.fields = fields;
        return made;
    }();
    return category;
}

// One random hand-edited store around `category`'s section: keys in any case, with blanks,
// out of order, repeated, missing, with leading zeros, above the count or of other prefixes;
// values of every kind a grid cuts or decodes; line ends of every kind; a second section of
// the same name, which nobody reads; and now and then no count or no section at all.
std::string handEditedStore(const CategoryDescription& category, std::mt19937& random) {
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    const int count = pick(40);
    const std::array<std::string_view, 4> ends{"\n", "\n", "\r\n", "\r"};
    const std::string_view end = ends[static_cast<std::size_t>(pick(4))];
    const auto randomValue = [&]() -> std::string {
        switch (pick(7)) {
        case 0:
            return "";
        case 1:
            return std::string(250 + static_cast<std::size_t>(pick(10)), 'v'); // cut at 255
        case 2:
            return "caf\xC3\xA9 " + std::to_string(pick(1000)); // UTF-8
        case 3:
            return "caf\xE9"; // not UTF-8: decoded
        case 4:
            return std::string(200, 'x') + std::string(30, '\xC3'); // cut and decoded
        case 5:
            return " = with [ and ] " + std::to_string(pick(1000));
        default:
            return "value " + std::to_string(pick(100000));
        }
    };
    const auto randomKey = [&]() -> std::string {
        const FieldDescription& field =
            category
                .fields[static_cast<std::size_t>(pick(static_cast<int>(category.fields.size())))];
        std::string prefix(field.prefix);
        if (pick(4) == 0) {
            for (char& c : prefix)
                c = static_cast<char>(pick(2) ? std::toupper(c) : std::tolower(c));
        }
        std::string number = std::to_string(pick(count + 3));
        switch (pick(12)) {
        case 0:
            number = "0" + number;
            break;
        case 1:
            number = "12345678901";
            break;
        case 2:
            prefix = "X" + prefix;
            break;
        case 3:
            number += "x";
            break;
        case 4:
            prefix += "x";
            break;
        default:
            break;
        }
        std::string key = prefix + number;
        if (pick(8) == 0)
            key = " \t" + key + " ";
        return key;
    };
    std::string text = "[General]" + std::string(end) + "UName=someone" + std::string(end);
    const auto appendSection = [&](int lines) {
        text += std::string(pick(3) == 0 ? " [ " : "[") + std::string(category.section) + "]";
        text += end;
        if (pick(10) != 0) {
            const std::string countLine = "Number=" + std::to_string(count);
            text += pick(10) == 0 ? "Number=1x" : countLine;
            text += end;
        }
        for (int line = 0; line < lines; ++line) {
            switch (pick(20)) {
            case 0:
                text += "; a remark";
                break;
            case 1:
                text += "no equals sign";
                break;
            case 2:
                text += "  =no key";
                break;
            default:
                text += randomKey() + "=" + randomValue();
                break;
            }
            text += end;
        }
    };
    if (pick(20) != 0)
        appendSection(pick(3) == 0 ? 300 : pick(60));
    text += "[Other]" + std::string(end) + "SN1=not this" + std::string(end);
    if (pick(3) == 0)
        appendSection(20);
    return text;
}

// What a lookup of every key gives, record after record: the grid's cells as they read.
std::optional<std::vector<std::string>> lookedUp(const ProfileAccess& profile,
                                                 const CategoryDescription& category) {
    const std::string count = profile.ReadProfileValue(category.section, "Number", "0");
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::vector<std::string> cells;
    std::string copy;
    for (int record = 1; record <= std::stoi(count); ++record) {
        for (const FieldDescription& field : category.fields)
            cells.emplace_back(profile.readProfileText(
                category.section, std::string(field.prefix) + std::to_string(record), copy));
    }
    return cells;
}

} // namespace

class TestCategoryRecords : public QObject {
    Q_OBJECT

private slots:
    void readsWhatEveryLookupReads_data();
    void readsWhatEveryLookupReads();
};

void TestCategoryRecords::readsWhatEveryLookupReads_data() {
    QTest::addColumn<int>("category");
    QTest::newRow("web sites") << 0;
    QTest::newRow("miscellaneous: prefixes In, Inf, MI, MIn") << 2;
    QTest::newRow("prefixes that end in digits") << -1;
}

// The one pass over the section places each key where a lookup of it finds it: the first line
// of the key, whatever its case and blanks, and nothing for a key that is not recordKey()'s
// form. Read before and after a lookup has built the section's key table, which changes what
// the pass walks over.
void TestCategoryRecords::readsWhatEveryLookupReads() {
    QFETCH(int, category);
    const CategoryDescription& described =
        category < 0 ? digitCategory()
                     : tessarind::records::categories()[static_cast<std::size_t>(category)];
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        const ProfileAccess profile(IniDocument(handEditedStore(described, random)));
        // Before any lookup, and again once the lookups have built the section's key table.
        const auto unindexed = tessarind::records::readCategory(profile, described);
        const auto expected = lookedUp(profile, described);
        const auto indexed = tessarind::records::readCategory(profile, described);
        const QString where = QStringLiteral("seed %1").arg(seed);
        QVERIFY2(unindexed.has_value() == expected.has_value(), qPrintable(where));
        QVERIFY2(indexed.has_value() == expected.has_value(), qPrintable(where));
        if (!expected)
            continue;
        for (const auto* read : {&*unindexed, &*indexed}) {
            QCOMPARE(read->cells.size(), expected->size());
            QCOMPARE(read->count * static_cast<int>(described.fields.size()),
                     static_cast<int>(expected->size()));
            for (std::size_t cell = 0; cell < expected->size(); ++cell)
                QVERIFY2(read->cells[cell] == (*expected)[cell],
                         qPrintable(where + QStringLiteral(", cell %1").arg(cell)));
        }
    }
}

QTEST_APPLESS_MAIN(TestCategoryRecords)
#include "tst_categoryrecords.moc"
