// The INI layer against a plain reference model: random files and random reads and writes,
// the model re-reading its text line by line for every operation, the layer working from its
// parsed and indexed cache. Both must agree on every value and on every byte of the file.
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using tessarind::platform::IniEntry;
using tessarind::platform::IniFile;
using tessarind::platform::IniKeyShift;

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return result;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The file as a list of lines, read afresh for every operation: no index, no cache.
class ReferenceIni {
public:
    explicit ReferenceIni(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }

    std::optional<std::string> read(std::string_view section, std::string_view key) const {
        for (const Line& line : keyLinesOfFirstSection(trimmed(section))) {
            if (line.key == lower(trimmed(key)))
                return text_.substr(line.valueBegin, line.contentEnd - line.valueBegin);
        }
        return std::nullopt;
    }

    // Writes one entry after another; nothing at all when any name is bad.
    bool write(const std::vector<IniEntry>& entries) {
        for (const IniEntry& e : entries) {
            if (!validSection(trimmed(e.section)) || !validKey(trimmed(e.key)))
                return false;
        }
        for (const IniEntry& e : entries)
            writeOne(trimmed(e.section), trimmed(e.key), withoutBreaks(e.value));
        return true;
    }

    // A shift as the key writes it stands for, each moved value read before any is written.
    std::vector<IniEntry> writesOf(const IniKeyShift& shift) const {
        std::vector<IniEntry> entries;
        for (int n = shift.first; n <= shift.last; ++n) {
            for (const std::string& prefix : shift.prefixes) {
                const std::optional<std::string> next =
                    n < shift.last ? read(shift.section, prefix + std::to_string(n + 1))
                                   : std::nullopt;
                entries.push_back({shift.section, prefix + std::to_string(n), next.value_or("")});
            }
        }
        return entries;
    }

private:
    struct Line {
        std::size_t begin = 0;
        std::size_t contentEnd = 0; // without the LF and a CR before it
        std::size_t next = 0;       // the next line's begin
        bool header = false;
        std::string name; // a header's section, folded
        std::string key;  // a key line's key, folded; empty for other lines
        std::size_t valueBegin = 0;
    };

    static bool validSection(std::string_view s) {
        return s.find_first_of(std::string_view("]\r\n\0", 4)) == std::string_view::npos;
    }
    static bool validKey(std::string_view k) {
        return !k.empty() && k.front() != '[' &&
               k.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos;
    }
    static std::string withoutBreaks(std::string_view v) {
        std::string result;
        for (const char c : v) {
            if (c != '\r' && c != '\n' && c != '\0')
                result += c;
        }
        return result;
    }

    std::vector<Line> lines() const {
        std::vector<Line> result;
        std::size_t pos = text_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        while (pos < text_.size()) {
            Line line;
            line.begin = pos;
            // LF, CR LF and a lone CR each end a line.
            const std::size_t end = text_.find_first_of("\r\n", pos);
            line.contentEnd = end == std::string::npos ? text_.size() : end;
            line.next = end == std::string::npos             ? text_.size()
                        : text_.compare(end, 2, "\r\n") == 0 ? end + 2
                                                             : end + 1;
            const std::string_view content(text_.data() + pos, line.contentEnd - pos);
            const std::string_view start = trimmed(content);
            if (!start.empty() && start.front() == '[') {
                line.header = true;
                std::string_view name = content.substr(content.find('[') + 1);
                line.name = lower(trimmed(name.substr(0, name.find(']'))));
            } else if (const std::size_t eq = content.find('='); eq != std::string_view::npos) {
                line.key = lower(trimmed(content.substr(0, eq)));
                line.valueBegin = pos + eq + 1;
            }
            result.push_back(line);
            pos = line.next;
        }
        return result;
    }

    // The lines from the first header of the section up to the next header; nothing when the
    // section is missing. The header is the first line.
    std::vector<Line> firstSection(std::string_view section) const {
        std::vector<Line> block;
        bool inside = false;
        for (const Line& line : lines()) {
            if (line.header) {
                if (inside)
                    break;
                inside = line.name == lower(section);
            }
            if (inside)
                block.push_back(line);
        }
        return block;
    }

    std::vector<Line> keyLinesOfFirstSection(std::string_view section) const {
        std::vector<Line> keys;
        for (const Line& line : firstSection(section)) {
            if (!line.header && !line.key.empty())
                keys.push_back(line);
        }
        return keys;
    }

    std::string lineEnd() const {
        const std::size_t lf = text_.find('\n');
        return lf != std::string::npos && lf > 0 && text_[lf - 1] == '\r' ? "\r\n" : "\n";
    }

    void insertLines(std::size_t at, std::string lines) {
        if (at > 0 && text_[at - 1] != '\n' && text_[at - 1] != '\r')
            lines.insert(0, lineEnd());
        text_.insert(at, lines);
    }

    void writeOne(std::string_view section, std::string_view key, const std::string& value) {
        const std::vector<Line> block = firstSection(section);
        if (block.empty()) {
            const std::string eol = lineEnd();
            std::string lines("[");
            lines.append(section).append("]").append(eol);
            lines.append(key).append("=").append(value).append(eol);
            insertLines(text_.size(), lines);
            return;
        }
        std::size_t appendAt = block.front().next;
        for (const Line& line : block) {
            if (line.header || line.key.empty())
                continue;
            if (line.key == lower(key)) {
                text_.replace(line.valueBegin, line.contentEnd - line.valueBegin, value);
                return;
            }
            appendAt = line.next;
        }
        insertLines(appendAt, std::string(key) + "=" + value + lineEnd());
    }

    std::string text_;
};

// Names and values drawn from small pools, so that reads and writes meet the same keys.
class RandomIni {
public:
    explicit RandomIni(unsigned seed) : random_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int percent) { return below(100) < percent; }

    std::string respelled(std::string name) {
        for (char& c : name) {
            if (chance(20) && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (chance(20) && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        if (chance(10))
            name = (chance(50) ? " " : "\t") + name;
        if (chance(10))
            name += chance(50) ? " " : " \t";
        return name;
    }
    std::string section() {
        static const char* const kSections[] = {"General", "Web", "Email", "Misc", "x", "We b"};
        return respelled(kSections[below(6)]);
    }
    std::string key() {
        static const char* const kKeys[] = {"Number", "SN1", "SN2",  "SN10", "PW1",
                                            "NC1",    "UN2", "MIn3", "k",    "a b"};
        return respelled(kKeys[below(10)]);
    }
    std::string badSection() { return chance(50) ? "We]b" : "Web\n[Misc"; }
    std::string badKey() {
        static const char* const kBad[] = {"", " ", "SN=1", "[SN1", "SN1\nPW1", "SN\r1"};
        return kBad[below(6)];
    }
    std::string value() {
        static const std::string kPieces[] = {
            "a",     "Bc",       " ", "=",  ";",  "[",  "]",
            "\"",    "\xC3\xA9", "#", "\t", "\r", "\n", std::string(1, '\0'),
            "[Web]", "SN1=x"};
        std::string v;
        for (int i = below(6); i > 0; --i)
            v += kPieces[below(chance(90) ? 12 : 16)];
        return v;
    }

    // A file as other tools might have left it: CRLF or LF, a byte order mark, lines before any
    // section, repeated sections and keys, comments, lines without '=', blanks around names,
    // no final line break. Long files have sections of many lines, most of them repeats of
    // a few keys.
    std::string file(int lines = 25) {
        const std::string eol = chance(40) ? "\r\n" : "\n";
        // A byte order mark comes before a section's header: that is where it could hide one.
        std::string text = chance(15) ? "\xEF\xBB\xBF[" + section() + "]" + eol : "";
        for (int i = below(lines); i > 0; --i) {
            switch (below(8)) {
            case 0:
                text += (chance(20) ? "  [" : "[") + section() + (chance(10) ? "" : "]") +
                        (chance(10) ? " ; note" : "");
                break;
            case 1:
                text += chance(50) ? "; a comment" : (chance(50) ? "" : "no equals sign");
                break;
            case 2:
                text += chance(50) ? "=no key" : " \t";
                break;
            default:
                text += key() + (chance(20) ? " = " : "=") + value();
                break;
            }
            text += chance(5) ? (eol == "\n" ? "\r\n" : "\n") : eol;
        }
        if (chance(20) && !text.empty())
            text.resize(text.size() - (text.ends_with("\r\n") ? 2 : 1));
        return text;
    }

    // A section of numbered keys as a hand edit might leave it: keys out of order, repeated,
    // in other case, missing, above the count, the count anywhere; between other lines.
    std::string numberedSection(const std::vector<std::string>& prefixes, int records) {
        const std::string eol = chance(30) ? "\r\n" : "\n";
        std::vector<std::string> lines;
        for (int n = 1; n <= records + below(3); ++n) {
            for (const std::string& prefix : prefixes) {
                for (int copies = chance(10) ? 2 : chance(10) ? 0 : 1; copies > 0; --copies)
                    lines.push_back(respelled(prefix + std::to_string(n)) +
                                    (chance(10) ? " = " : "=") + value());
            }
        }
        if (chance(85))
            lines.push_back(respelled("Number") + "=" + std::to_string(records));
        for (int i = below(4); i > 0; --i)
            lines.push_back(chance(50) ? "; a comment" : key() + "=" + value());
        // Many other keys: a short run is then looked up key by key instead of found in a pass.
        for (int i = chance(50) ? 300 : 0; i > 0; --i)
            lines.push_back("other" + std::to_string(i) + "=" + value());
        for (std::size_t i = lines.size(); i > 1; --i) {
            if (chance(30))
                std::swap(lines[i - 1],
                          lines[static_cast<std::size_t>(below(static_cast<int>(i)))]);
        }
        std::string text = chance(20) ? "[Web]" + eol + "SN1=elsewhere" + eol : "";
        text += "[" + respelled("Misc") + "]" + eol;
        for (const std::string& line : lines)
            text += line + eol;
        if (chance(20))
            text += "[misc]" + eol + "MN1=repeated section" + eol;
        return text;
    }

    std::vector<IniEntry> entries() {
        std::vector<IniEntry> batch;
        for (int i = chance(60) ? 1 : 1 + below(5); i > 0; --i) {
            IniEntry e{section(), key(), value()};
            if (chance(3))
                e.section = badSection();
            if (chance(3))
                e.key = badKey();
            batch.push_back(e);
        }
        return batch;
    }

private:
    std::mt19937 random_;
};

bool writeFile(const std::filesystem::path& path, const std::string& content) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content.data(), static_cast<qint64>(content.size())) ==
               static_cast<qint64>(content.size());
}

std::string readFile(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

QByteArray shown(const std::optional<std::string>& value) {
    return value ? QByteArray::fromStdString(*value) : QByteArray("<missing>");
}

} // namespace

class TestIniReference : public QObject {
    Q_OBJECT

private slots:
    // Half the runs write the changed bytes alone into the file where they stand. The long
    // files' sections are looked up both before and after their keys are indexed.
    void agreesWithThePlainModel_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<int>("lines");
        for (unsigned seed = 1; seed <= 40; ++seed)
            QTest::addRow("seed %u%s", seed, seed % 2 == 0 ? ", in place" : "")
                << seed << (seed % 2 == 0) << 25;
        for (unsigned seed = 41; seed <= 52; ++seed)
            QTest::addRow("seed %u, long%s", seed, seed % 2 == 0 ? ", in place" : "")
                << seed << (seed % 2 == 0) << 600;
    }

    void agreesWithThePlainModel() {
        QFETCH(unsigned, seed);
        QFETCH(bool, inPlace);
        QFETCH(int, lines);
        const IniFile::Placement placement =
            inPlace ? IniFile::Placement::InPlaceAllowed : IniFile::Placement::NewFile;
        RandomIni random(seed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path path = dir.filePath("Tessarind.tmp").toStdString();
        const bool startsWithFile = random.chance(85);
        ReferenceIni model(startsWithFile ? random.file(lines) : std::string());
        if (startsWithFile)
            QVERIFY(writeFile(path, model.text()));
        IniFile ini(path);

        const auto compareReads = [&](const IniFile& file, int count) {
            for (int i = 0; i < count; ++i) {
                const std::string section = random.section();
                const std::string key = random.key();
                QCOMPARE(shown(file.value(section, key)), shown(model.read(section, key)));
            }
        };
        for (int step = 0; step < 60; ++step) {
            if (random.chance(40)) {
                // A batch of reads, in the order a grid fill might make them.
                const IniFile::ReadBatch batch(ini);
                compareReads(ini, 1 + random.below(8));
                continue;
            }
            const std::vector<IniEntry> entries = random.entries();
            const bool modelWrote = model.write(entries);
            const bool wrote = entries.size() == 1 && !inPlace
                                   ? ini.write(entries[0].section, entries[0].key, entries[0].value)
                                   : ini.write(entries, placement);
            QCOMPARE(wrote, modelWrote);
            if (startsWithFile || modelWrote || std::filesystem::exists(path))
                QCOMPARE(QByteArray::fromStdString(readFile(path)),
                         QByteArray::fromStdString(model.text()));
            // The writer's cache and a fresh parse of the file.
            compareReads(ini, 4);
            const IniFile fresh(path);
            compareReads(fresh, 4);
        }
    }

    // A delete's move of the later records in one pass gives the bytes of the key-by-key
    // writes it stands for, on sections as hand edits leave them: freshly read, and with the
    // section's keys indexed first (as a grid fill leaves them), which drops repeated keys.
    void shiftEqualsKeyByKeyWrites_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<bool>("indexedFirst");
        for (const bool indexed : {false, true}) {
            for (unsigned seed = 1; seed <= 60; ++seed)
                QTest::addRow("seed %u%s", seed, indexed ? ", indexed first" : "")
                    << seed << indexed;
        }
    }

    void shiftEqualsKeyByKeyWrites() {
        QFETCH(unsigned, seed);
        QFETCH(bool, indexedFirst);
        RandomIni random(seed);
        const std::vector<std::string> prefixes{"MN", "In", "MI", "MIn", "Inf", "NC"};
        const int records = 1 + random.below(6);
        ReferenceIni model(random.chance(90) ? random.numberedSection(prefixes, records)
                                             : random.file());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path path = dir.filePath("Tessarind.tmp").toStdString();
        QVERIFY(writeFile(path, model.text()));
        IniFile ini(path);
        if (indexedFirst)
            ini.forEachKey("Misc", [](std::string_view, std::string_view) {});

        const IniKeyShift shift{random.chance(20) ? " misc " : "Misc", prefixes,
                                1 + random.below(records), records};
        std::vector<IniEntry> expanded = model.writesOf(shift);
        const IniEntry count{"Misc", "Number", std::to_string(records - 1)};
        expanded.push_back(count);
        QVERIFY(model.write(expanded));
        QVERIFY(
            ini.write(tessarind::platform::IniWrites(std::span(&shift, 1), std::span(&count, 1))));
        QCOMPARE(QByteArray::fromStdString(readFile(path)),
                 QByteArray::fromStdString(model.text()));

        // The writer's cache holds what a fresh parse of the file reads.
        const IniFile fresh(path);
        for (int n = 1; n <= records + 2; ++n) {
            for (const std::string& prefix : prefixes) {
                const std::string key = prefix + std::to_string(n);
                QCOMPARE(shown(ini.value("MISC", key)), shown(model.read("Misc", key)));
                QCOMPARE(shown(fresh.value("Misc", key)), shown(model.read("Misc", key)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestIniReference)
#include "tst_inireference.moc"
