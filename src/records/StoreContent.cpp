/*
 * Turns a parsed ini text into settings and category records, and wipes them again.
 * readStoreContent() gathers the settings first, because the user check looks the name up among
 * them, and then reads the categories through readRecords(). A NoStore result can leave the
 * content partly filled, so the return value decides whether it is usable. The lookups return
 * views into the settings, which end with a wipe.
 */
#include "records/StoreContent.h"

#include "platform/AsciiCase.h"
#include "platform/IniDocument.h"
#include "platform/SecretWipe.h"
#include "records/RecordCount.h"
#include "records/UserSection.h"

namespace tessarind::records {

std::optional<std::string_view> StoreContent::setting(std::string_view section,
                                                      std::string_view key) const {
    for (const Setting& s : settings) {
        // With duplicate keys the first in list order wins.
        if (platform::equalNoCase(s.section, section) && platform::equalNoCase(s.key, key))
            return s.value;
    }
    return std::nullopt;
}

void StoreContent::wipe() noexcept {
    for (std::vector<Record>& category : records) {
        for (Record& record : category) {
            // Must come before the clear, which frees the strings and leaves nothing to overwrite.
            for (std::string& field : record)
                platform::wipeString(field);
        }
        category.clear();
    }
    for (Setting& setting : settings)
        platform::wipeString(setting.value);
    settings.clear();
}

std::optional<std::string_view> StoreContent::userName() const {
    return setting(kGeneralSection, kUserNameKey);
}

namespace {

// Reads a category's records; false when its count is no count or a record lies cut away.
bool readRecords(const platform::IniDocument& text, const CategoryDescription& category,
                 bool wholeOnly, std::vector<StoreContent::Record>& records) {
    // A missing count key reads as "0", so a category absent from the text is simply empty.
    const std::optional<int> count =
        parseRecordCount(text.value(category.section, kRecordCountKey).value_or("0"));
    if (!count)
        return false;
    records.reserve(static_cast<std::size_t>(*count));
    std::string key;
    for (int number = 1; number <= *count; ++number) {
        StoreContent::Record record;
        record.reserve(category.fields.size());
        bool anyKey = false;
        for (const FieldDescription& field : category.fields) {
            formRecordKey(key, field.prefix, number);
            const std::optional<std::string_view> value = text.value(category.section, key);
            anyKey = anyKey || value.has_value();
            // A missing field becomes an empty string, so columns stay aligned and the record
            // numbered n sits at index n - 1.
            record.emplace_back(value.value_or(""));
        }
        // With a count of 2 and keys only for number 1, number 2 finds nothing and the text is
        // refused, though record 1 is already in the list.
        if (wholeOnly && !anyKey)
            return false;
        records.push_back(std::move(record));
    }
    return true;
}

} // namespace

StoreReading readStoreContent(const platform::IniDocument& text, StoreContent& content,
                              bool wholeOnly) {
    // Records and settings are appended below, so a reused content would otherwise keep its
    // earlier entries.
    content.wipe();
    const std::string& bytes = text.text();
    // The empty test goes first because back() on an empty string is undefined.
    if (wholeOnly && (bytes.empty() || bytes.back() != '\n'))
        return StoreReading::NoStore;
    for (const std::string_view section : {kGeneralSection, kOptionsSection}) {
        text.forEachKey(section, [&](std::string_view key, std::string_view value) {
            content.settings.push_back(
                {std::string(section), std::string(key), std::string(value)});
        });
    }
    const std::optional<std::string_view> user = content.userName();
    if (!user || user->empty())
        return StoreReading::NoStore;
    for (const CategoryDescription& category : categories()) {
        if (!readRecords(text, category, wholeOnly, content.records[categoryIndex(category)]))
            return StoreReading::NoStore;
    }
    return StoreReading::Store;
}

} // namespace tessarind::records
