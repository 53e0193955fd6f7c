#include "records/AppendedRecords.h"

#include "platform/AsciiCase.h"
#include "records/Categories.h"
#include "records/RecordCount.h"

#include <array>
#include <string_view>

namespace tessarind::records {

namespace {

const CategoryDescription* categoryOfSection(std::string_view section) {
    for (const CategoryDescription& category : categories()) {
        if (platform::equalNoCase(section, category.section))
            return &category;
    }
    return nullptr;
}

// Reads lines from a block, one "key=value" line at a time.
class BlockLines {
public:
    explicit BlockLines(std::string_view lines) : lines_(lines) {}

    bool atEnd() const { return pos_ >= lines_.size(); }

    // The next line's record number under `prefix` and its value; false when the line is not
    // a key of that field with a record number, or its value is not kept as it stands.
    bool next(std::string_view prefix, int& number, std::string_view& value) {
        const std::size_t equals = lines_.find('=', pos_);
        if (equals == std::string_view::npos)
            return false;
        const std::string_view key = lines_.substr(pos_, equals - pos_);
        if (key.size() <= prefix.size() ||
            !platform::equalNoCase(key.substr(0, prefix.size()), prefix))
            return false;
        const std::optional<int> parsed = parseRecordCount(key.substr(prefix.size()));
        if (!parsed)
            return false;
        number = *parsed;
        // One look at each byte of the value, for its end and for what the file drops.
        std::size_t end = equals + 1;
        for (; end < lines_.size() && lines_[end] != '\n'; ++end) {
            if (lines_[end] == '\r' || lines_[end] == '\0')
                return false;
        }
        value = lines_.substr(equals + 1, end - equals - 1);
        pos_ = end + 1;
        return true;
    }

private:
    std::string_view lines_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<std::vector<AppendedRecord>>
appendedRecords(std::span<const platform::IniLines> blocks) {
    // No prefix holds a digit: a key that is one field's prefix and a number is no other
    // field's key, so that the field expected next is the only one to compare.
    std::vector<AppendedRecord> records;
    std::array<int, kCategoryCount> lastNumber{};
    std::vector<std::string_view> values;
    std::vector<store::ContentHash> hashes;
    for (const platform::IniLines& block : blocks) {
        const CategoryDescription* category = categoryOfSection(block.section);
        if (category == nullptr)
            return std::nullopt;
        const std::size_t index = categoryIndex(*category);
        const std::size_t first = records.size();
        values.clear();
        BlockLines lines(block.lines);
        while (!lines.atEnd()) {
            int recordNumber = 0;
            for (std::size_t field = 0; field < category->fields.size(); ++field) {
                int number = 0;
                std::string_view value;
                if (lines.atEnd() || !lines.next(category->fields[field].prefix, number, value))
                    return std::nullopt;
                if (field == 0)
                    recordNumber = number;
                if (number != recordNumber || number <= lastNumber[index])
                    return std::nullopt;
                values.push_back(value);
            }
            lastNumber[index] = recordNumber;
            records.push_back({index, recordNumber, {}});
        }
        // The block's records hashed together, which is faster than one at a time.
        hashes.resize(records.size() - first);
        store::hashRecords(index, values, category->fields.size(), hashes);
        for (std::size_t i = 0; i < hashes.size(); ++i)
            records[first + i].hash = hashes[i];
    }
    return records;
}

bool writesARecordField(const platform::IniEntry& entry) {
    const CategoryDescription* category = categoryOfSection(entry.section);
    if (category == nullptr)
        return false;
    const std::string_view key(entry.key);
    for (const FieldDescription& field : category->fields) {
        if (key.size() > field.prefix.size() &&
            platform::equalNoCase(key.substr(0, field.prefix.size()), field.prefix) &&
            parseRecordCount(key.substr(field.prefix.size())))
            return true;
    }
    return false;
}

} // namespace tessarind::records
