/*
 * Turns INI text into a sorted list of strings that can be compared whole. The text is first split
 * into sections and keys; the known categories then say which sections to read and in which order
 * a record's fields are joined. Sorting drops the order of the records but keeps duplicates.
 */
#include "support/StoreRecords.h"

#include "records/Categories.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace tessarind::testing {

namespace {

using Section = std::map<std::string, std::string, std::less<>>;

// Sections by name, keys by name; the first '=' ends a key, as the INI reader reads it.
std::map<std::string, Section, std::less<>> parse(std::string_view plain) {
    std::map<std::string, Section, std::less<>> sections;
    Section* current = nullptr;
    while (!plain.empty()) {
        const std::size_t end = plain.find('\n');
        std::string_view line = plain.substr(0, end);
        plain = end == std::string_view::npos ? std::string_view() : plain.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // A repeated header goes back to the same section. Map nodes stay put, so the pointer
            // survives later insertions.
            current = &sections[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        const std::size_t equals = line.find('=');
        // Lines before the first header are dropped, and emplace keeps the first value of a
        // repeated key. "A=1=2" gives key A and value 1=2.
        if (current != nullptr && equals != std::string_view::npos)
            current->emplace(std::string(line.substr(0, equals)),
                             std::string(line.substr(equals + 1)));
    }
    return sections;
}

} // namespace

std::string recordEntry(std::string_view section, const std::vector<std::string>& values) {
    std::string entry(section);
    for (const std::string& value : values)
        entry += '|' + value;
    return entry;
}

std::vector<std::string> storeRecords(std::string_view plain) {
    const auto sections = parse(plain);
    std::vector<std::string> records;
    for (const records::CategoryDescription& category : records::categories()) {
        const auto section = sections.find(category.section);
        if (section == sections.end())
            continue;
        const auto number = section->second.find(records::kRecordCountKey);
        // Without a count key this stays 0 and the section yields no records.
        int count = 0;
        if (number != section->second.end()) {
            const std::string& text = number->second;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), count);
            // The whole text must be a number of zero or more: "12x" stops at the x, and an empty
            // text is an error.
            if (error != std::errc() || end != text.data() + text.size() || count < 0) {
                records.push_back(std::string(category.section) + ": no record count");
                continue;
            }
        }
        for (int record = 1; record <= count; ++record) {
            std::vector<std::string> values;
            for (const records::FieldDescription& field : category.fields) {
                // A missing field becomes an empty string, so the later values keep their
                // positions.
                const auto value = section->second.find(records::recordKey(field.prefix, record));
                values.push_back(value != section->second.end() ? value->second : std::string());
            }
            records.push_back(recordEntry(category.section, values));
        }
    }
    std::sort(records.begin(), records.end());
    return records;
}

} // namespace tessarind::testing
