// The quick scan of well-formed rows against the parser alone, on generated text: every row,
// field, line number and error must come out the same, however the two share the text.
#include "csv/CsvRows.h"

#include <QTest>

#include <array>
#include <random>
#include <string>
#include <string_view>

using namespace tessarind::csv;
using namespace std::string_view_literals;

namespace {

// What the reading of `text` gave: every row in one batch, and how it ended.
struct Reading {
    RowBatch rows;
    CsvRead result;

    bool operator==(const Reading& other) const {
        if (result.error != other.result.error || result.errorLine != other.result.errorLine ||
            rows.bytes != other.rows.bytes || rows.fieldEnds != other.rows.fieldEnds ||
            rows.rows.size() != other.rows.rows.size())
            return false;
        for (std::size_t i = 0; i < rows.rows.size(); ++i) {
            if (rows.rows[i].line != other.rows.rows[i].line ||
                rows.rows[i].fields != other.rows.rows[i].fields)
                return false;
        }
        return true;
    }
};

// Stops after `stopAfter` rows (none: reads on to the end).
Reading read(std::string_view text, RowScan scan, int firstLine, std::size_t stopAfter) {
    Reading reading;
    reading.result = parseRows(
        text, reading.rows,
        [stopAfter](RowBatch& filled) {
            return filled.rows.size() == stopAfter ? nullptr : &filled;
        },
        firstLine, scan);
    return reading;
}

// Fields that are well formed, that the parser must take, or that are wrong.
constexpr std::array<std::string_view, 22> kFields = {
    "plain"sv,
    ""sv,
    " blanks "sv,
    "\"quoted\""sv,
    "\"\""sv,
    "\"a,b\""sv,
    "\"say \"\"hi\"\"\""sv,
    "\"\"\"\""sv,
    "\"two\nlines\""sv,
    "\"cr\r\nlf\""sv,
    "\"lone\rcr\""sv,
    "mis\"placed"sv,
    "\"after\"x"sv,
    " \"lead\""sv,
    "\"unclosed"sv,
    "\xEF\xBB\xBF"
    "bom"sv,
    "caf\xE9"sv,
    "\xFF\xFE"sv,
    "nul\0x"sv,
    "=;[x]"sv,
    "\"trail\" "sv,
    "\"\"\""sv,
};
constexpr std::array<std::string_view, 4> kLineEnds = {"\n"sv, "\r\n"sv, "\r"sv, "\n\n"sv};

std::string generated(std::mt19937& random) {
    std::string text;
    const int rows = std::uniform_int_distribution<int>(0, 8)(random);
    for (int row = 0; row < rows; ++row) {
        // Ragged rows: each its own number of fields.
        const int fields = std::uniform_int_distribution<int>(1, 5)(random);
        for (int field = 0; field < fields; ++field) {
            if (field > 0)
                text += ',';
            // Mostly well-formed fields, as real files are.
            const std::size_t kind =
                std::uniform_int_distribution<std::size_t>(0, 3)(random) == 0
                    ? std::uniform_int_distribution<std::size_t>(0, kFields.size() - 1)(random)
                    : std::uniform_int_distribution<std::size_t>(0, 7)(random);
            text += kFields[kind];
        }
        // The last row with or without a line end.
        if (row + 1 < rows || random() % 2 == 0)
            text += kLineEnds[random() % kLineEnds.size()];
    }
    return text;
}

// The text with its control bytes shown, for a failure's message.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

} // namespace

class TestCsvRows : public QObject {
    Q_OBJECT
private slots:
    void quickScanReadsAsTheParser_data() {
        QTest::addColumn<unsigned>("seed");
        for (const unsigned seed : {1u, 2u, 3u, 4u})
            QTest::newRow(std::to_string(seed).c_str()) << seed;
    }
    void quickScanReadsAsTheParser() {
        QFETCH(unsigned, seed);
        std::mt19937 random(seed);
        for (int round = 0; round < 2000; ++round) {
            const std::string text = generated(random);
            const int firstLine = 1 + static_cast<int>(random() % 3);
            // Now and then the row handler stops the reading part way.
            const std::size_t stopAfter = random() % 4 == 0 ? random() % 4 : std::size_t(-1);
            const Reading quick = read(text, RowScan::WellFormedFirst, firstLine, stopAfter);
            const Reading parser = read(text, RowScan::ParserOnly, firstLine, stopAfter);
            QVERIFY2(quick == parser, shown(text).c_str());
        }
    }
};

QTEST_APPLESS_MAIN(TestCsvRows)
#include "tst_csvrows.moc"
