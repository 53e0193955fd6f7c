/*
 * Turns a reference such as web/3 or web/NAME into a category with a name or a number, then finds
 * the record it means among the category's cells. Parsing looks at the text alone, so a number
 * meets the real record count only in findRecord. Neither step prints anything: the message is
 * handed back for the caller to tell.
 */
#include "cli/RecordReference.h"

#include "cli/FieldNames.h"
#include "records/Categories.h"
#include "records/CategoryRecords.h"
#include "records/RecordCount.h"
#include "records/SearchFold.h"

#include <algorithm>
#include <vector>

namespace tessarind::cli {

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string numberList(const records::CategoryDescription& category,
                       const std::vector<int>& numbers) {
    std::string list;
    for (const int number : numbers) {
        if (!list.empty())
            list += ", ";
        list += referenceOf(category, number);
    }
    return list;
}

} // namespace

ParsedReference parseRecordReference(std::string_view text) {
    const std::size_t slash = text.find('/');
    const records::CategoryDescription* category =
        slash == std::string_view::npos ? nullptr : categoryNamed(text.substr(0, slash));
    if (category == nullptr)
        return {std::nullopt, "A record is named web/NAME, email/NAME or misc/NAME, or by its "
                              "number: web/3."};
    RecordReference reference{
        .category = category, .name = {}, .number = std::nullopt, .text = std::string(text)};
    const std::string_view rest = text.substr(slash + 1);
    if (rest.starts_with('=')) {
        // Only the first '=' is dropped, so web/==a names the record "=a".
        reference.name = rest.substr(1);
    } else if (allDigits(rest)) {
        const std::optional<int> number = records::parseRecordCount(rest);
        // Digits that parseRecordCount refuses become 0, and findRecord then answers that there is
        // no such record, just as for web/0.
        reference.number = number.value_or(0);
    } else {
        reference.name = rest;
    }
    if (!reference.number && reference.name.empty())
        return {std::nullopt,
                "A record without a name is named by its number: " + std::string(text) + "3."};
    return {std::move(reference), {}};
}

FoundRecord findRecord(const RecordReference& reference, const records::CategoryRecords& records) {
    const records::CategoryDescription& category = *reference.category;
    const std::size_t columns = category.fields.size();
    if (reference.number) {
        if (*reference.number >= 1 && *reference.number <= records.count)
            return {*reference.number, {}};
        return {0, "There is no record " + reference.text + "."};
    }
    std::vector<int> exact;
    for (int record = 1; record <= records.count; ++record) {
        // A record's name is its first cell: with 5 columns, record 3 is compared at cell 10.
        if (records.cells[static_cast<std::size_t>(record - 1) * columns] == reference.name)
            exact.push_back(record);
    }
    std::vector<int> alike;
    // Folded names are compared only when no exact one exists. With records "Mail" and "mail",
    // web/mail picks the second instead of calling both alike.
    if (exact.empty()) {
        const std::string folded = records::foldForSearch(reference.name);
        for (int record = 1; record <= records.count; ++record) {
            if (records::foldForSearch(
                    records.cells[static_cast<std::size_t>(record - 1) * columns]) == folded)
                alike.push_back(record);
        }
    }
    const std::vector<int>& found = exact.empty() ? alike : exact;
    if (found.size() == 1)
        return {found.front(), {}};
    if (found.empty())
        return {0, "There is no record " + reference.text + "."};
    // Two or more hits are not decided here; the message lists them by number, such as web/2,
    // web/5.
    return {0, "Several records are named " + reference.text + ": " + numberList(category, found) +
                   ". Name one by its number."};
}

std::string referenceOf(const records::CategoryDescription& category, int number) {
    return std::string(categoryName(category)) + "/" + std::to_string(number);
}

} // namespace tessarind::cli
