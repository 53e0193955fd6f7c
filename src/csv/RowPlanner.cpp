/*
 * Plans the rows of one part of a CSV file as records, and forms their lines later, once the
 * number of records before them is known. addRow picks a category, fills one buffer per field,
 * joins TOTP secrets and further addresses to the notes, then appends the values to planned_ and
 * the category to categories_. formLines walks these two in step, so both must keep the same row
 * order and each row its category's exact field count. The layout is held by reference and the
 * extras point at its column names, so it must outlive the planner.
 */
#include "csv/RowPlanner.h"

#include "csv/GroupTab.h"
#include "csv/ImportedText.h"
#include "platform/AsciiCase.h"
#include "platform/SecretWipe.h"
#include "records/RecordAppends.h"
#include "records/Utf8.h"

#include <algorithm>
#include <utility>

namespace tessarind::csv {

namespace {

// The address LastPass gives its secure notes.
constexpr std::string_view kNoteAddress = "http://sn";

std::string_view trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    // The search from the end cannot fail here, since a character other than a blank or tab was
    // found. For "  ab " begin is 2 and the last one is at 3, which gives a length of 2.
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

// Adds `line` unless it is the last one listed: a row is named once, however many of its
// fields had the same thing done to them.
void note(std::vector<int>& lines, int line) {
    // Looking at the last entry is enough because one row is finished before the next is begun.
    if (lines.empty() || lines.back() != line)
        lines.push_back(line);
}

// The host of a web address ("www.example.org" of "https://me@www.example.org:8080/login"),
// or the whole text when it names none.
std::string_view hostOf(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return url;
    std::string_view host = url.substr(scheme + 3);
    // The path, query or fragment is cut off first, so that an '@' or ':' in it is not taken for
    // the end of a user name or the start of a port.
    host = host.substr(0, host.find_first_of("/?#"));
    if (const std::size_t at = host.rfind('@'); at != std::string_view::npos)
        host = host.substr(at + 1);
    if (host.starts_with('[')) {
        // A bracketed address has colons of its own, so it ends at the bracket: "[::1]:80" gives
        // "[::1]". Without a closing bracket npos + 1 wraps to 0, the host is empty and the whole
        // text is returned.
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return host.empty() ? url : host;
}

} // namespace

RowPlanner::RowPlanner(const CsvLayout& layout, std::string_view text)
    : layout_(layout), text_(text) {
    for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
        const SourceColumn& source = layout_.columns[c];
        if (source.use == ColumnUse::RecordType)
            typeColumn_ = c;
        if (source.use != ColumnUse::Field)
            continue;
        if (source.column == Column::Group)
            groupColumn_ = c;
        else if (source.column == Column::Url)
            urlColumn_ = c;
        else if (source.column == Column::Password)
            passwordColumn_ = c;
    }
    std::size_t fieldsAtMost = 0;
    for (const records::CategoryDescription& category : records::categories())
        fieldsAtMost = std::max(fieldsAtMost, category.fields.size());
    // Sized once for the category with the most fields, so that the values of a row fit whichever
    // category it lands in.
    values_.resize(fieldsAtMost);
}

RowPlanner::~RowPlanner() {
    platform::wipeString(planned_);
    for (std::string& value : values_)
        platform::wipeString(value);
}

// The note marks are tried first, then the group; without a group column the row is a web record.
// The row is indexed without a bounds check, so addRow must have compared its size with the
// layout's before.
const records::CategoryDescription&
RowPlanner::categoryOf(std::span<const std::string_view> row) const {
    // A secure note: Bitwarden names it by its type, LastPass by a made-up address.
    const bool note =
        (typeColumn_ && platform::equalNoCase(trimmed(row[*typeColumn_]), "note")) ||
        (urlColumn_ && platform::equalNoCase(trimmed(row[*urlColumn_]), kNoteAddress));
    const records::CategoryDescription& category = note ? records::miscCategory()
                                                   : groupColumn_
                                                       ? categoryOfGroup(row[*groupColumn_])
                                                       : records::webCategory();
    // The miscellaneous grid shows its fields unmasked: a password goes among the web
    // sites, whatever the group says.
    if (&category == &records::miscCategory() && passwordColumn_ && !row[*passwordColumn_].empty())
        return records::webCategory();
    return category;
}

bool RowPlanner::addRow(int line, std::span<const std::string_view> row) {
    if (row.size() != layout_.columns.size()) {
        fault_ = Fault{line, row.size() < layout_.columns.size() ? RowFault::TooFewFields
                                                                 : RowFault::TooManyFields};
        return false;
    }
    // A spreadsheet keeps the rows it once had as rows of empty fields: no record.
    if (std::ranges::all_of(row, [](std::string_view field) { return field.empty(); }))
        return true;
    const records::CategoryDescription& category = categoryOf(row);
    const std::size_t index = records::categoryIndex(category);
    const FieldPlaces& places = fieldPlaces(category);
    // Categories are compared by address, not by content. This is also true for a row that its
    // group put among the miscellaneous records.
    const bool note = &category == &records::miscCategory();
    // All buffers are emptied, because an empty column is skipped below and would otherwise leave
    // the previous row's value in place.
    for (std::string& value : values_)
        value.clear();
    extras_.clear();
    for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
        const SourceColumn& source = layout_.columns[c];
        std::string_view raw = row[c];
        // What is skipped here is not reported as left out. The made-up address is dropped for a
        // miscellaneous record only: a note with a password lands among the web sites and keeps
        // it.
        if (raw.empty() || source.use == ColumnUse::Metadata ||
            source.use == ColumnUse::RecordType ||
            (source.use == ColumnUse::Field && source.column == Column::Group) ||
            (note && c == urlColumn_ && platform::equalNoCase(trimmed(raw), kNoteAddress)))
            continue;
        // Set aside until all columns are read: the notes column may come later, and take would
        // replace whatever had been joined before it.
        if (source.use == ColumnUse::Totp) {
            extras_.push_back({"TOTP: " + std::string(raw), &source.name, true});
            continue;
        }
        if (source.severalAddresses)
            raw = keepFurtherAddresses(raw, source.name);
        const std::optional<std::size_t> place =
            source.use == ColumnUse::Field ? places[static_cast<std::size_t>(source.column)]
                                           : std::nullopt;
        // Either the column is not a field at all or the category has no such field; both are
        // reported.
        if (!place) {
            leftOut(source.name, index, line);
            continue;
        }
        take(raw, line, values_[*place]);
    }
    addExtrasToNotes(places, index, line);
    const auto title = places[static_cast<std::size_t>(Column::Title)];
    const auto url = places[static_cast<std::size_t>(Column::Url)];
    if (!layout_.ownExport && title && url && values_[*title].empty())
        values_[*title] = std::string(hostOf(values_[*url]));
    ++summary_.added[index];
    if (categories_.empty())
        planned_.reserve(text_.size());
    categories_.push_back(static_cast<std::uint8_t>(index));
    // Empty values are written too, as formLines finds the fields by counting line ends: "a", ""
    // and "b" become "a\n\nb\n".
    for (std::size_t field = 0; field < category.fields.size(); ++field)
        planned_.append(values_[field]).push_back('\n');
    return true;
}

void RowPlanner::formLines(const std::array<int, records::kCategoryCount>& before,
                           records::RecordAppends& appends) const {
    std::array<int, records::kCategoryCount> numbers = before;
    // The lines hold the values and, per field, a key and the line's two characters.
    constexpr std::size_t kKeyBytes = 10;
    // Each category in use reserves room for all planned values, its own share or not, plus the
    // keys: 3 records of 4 fields add 120 bytes.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (summary_.added[i] > 0)
            appends.reserve(records::categories()[i],
                            planned_.size() + static_cast<std::size_t>(summary_.added[i]) *
                                                  records::categories()[i].fields.size() *
                                                  kKeyBytes);
    }
    // Each category's records gathered, to be added and fingerprinted together.
    std::array<std::vector<std::string_view>, records::kCategoryCount> fields;
    std::array<std::vector<int>, records::kCategoryCount> recordNumbers;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto added = static_cast<std::size_t>(summary_.added[i]);
        fields[i].reserve(added * records::categories()[i].fields.size());
        recordNumbers[i].reserve(added);
    }
    const std::string_view planned(planned_);
    std::size_t pos = 0;
    for (const std::uint8_t index : categories_) {
        const records::CategoryDescription& category = records::categories()[index];
        for (std::size_t field = 0; field < category.fields.size(); ++field) {
            const std::size_t end = planned.find('\n', pos);
            // The views point into planned_, which must stay unchanged until they have been used
            // below. Two records of three fields give six entries here beside two record numbers.
            fields[index].push_back(planned.substr(pos, end - pos));
            pos = end + 1;
        }
        // Counting goes on from the records already there: with 5 before, the first row of the
        // category gets 6.
        recordNumbers[index].push_back(++numbers[index]);
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (!recordNumbers[i].empty())
            appends.addHashed(records::categories()[i], recordNumbers[i], fields[i]);
    }
}

void RowPlanner::take(std::string_view raw, int line, std::string& value) {
    // Most fields are short printable ASCII, stored as they are: into the row's own buffer,
    // which every row reuses.
    if (isStorableAsIs(raw)) {
        value.assign(raw);
        return;
    }
    ImportedText text = importedText(raw);
    if (text.lineBreaks)
        note(summary_.lineBreakLines, line);
    if (text.unstorable)
        note(summary_.unstorableLines, line);
    if (text.cut)
        note(summary_.cutLines, line);
    value = std::move(text.value);
}

// The first of the addresses in `raw` (separated by commas or line breaks); the others
// are kept for the notes.
std::string_view RowPlanner::keepFurtherAddresses(std::string_view raw, const std::string& column) {
    std::string_view first;
    for (std::size_t pos = 0; pos <= raw.size();) {
        // For "a.com, b.com" the first piece ends at 5 and is returned; the second ends at 12, the
        // text's size, and becomes the extra "URL: b.com". Taking the smaller value keeps npos out
        // of the end + 1 below. The empty piece inside a CR LF pair is passed over.
        const std::size_t end = std::min(raw.find_first_of(",\r\n", pos), raw.size());
        const std::string_view address = trimmed(raw.substr(pos, end - pos));
        if (!address.empty()) {
            if (first.empty())
                first = address;
            else
                extras_.push_back({"URL: " + std::string(address), &column, false});
        }
        pos = end + 1;
    }
    return first;
}

// Each extra that fits within a value joins the notes after a blank, a second factor
// first; one that does not is named.
void RowPlanner::addExtrasToNotes(const FieldPlaces& places, std::size_t category, int line) {
    const auto notes = places[static_cast<std::size_t>(Column::Notes)];
    // The partition is stable, so the extras keep their column order within both groups.
    std::stable_partition(extras_.begin(), extras_.end(),
                          [](const Extra& extra) { return extra.secondFactor; });
    for (const Extra& extra : extras_) {
        std::string& text = values_[*notes];
        // The old notes and the extra are converted together, so that `cut` tells whether the two
        // fit as one value. If not, the notes stay as they were, and a shorter extra after this
        // one may still fit.
        ImportedText joined = importedText(text.empty() ? extra.text : text + ' ' + extra.text);
        if (joined.cut) {
            leftOut(*extra.column, category, line);
            continue;
        }
        if (joined.lineBreaks)
            note(summary_.lineBreakLines, line);
        if (joined.unstorable)
            note(summary_.unstorableLines, line);
        text = std::move(joined.value);
    }
}

void RowPlanner::leftOut(const std::string& column, std::size_t category, int line) {
    for (LeftOutColumn& entry : summary_.leftOut) {
        if (entry.column == column && entry.category == category) {
            note(entry.lines, line);
            return;
        }
    }
    summary_.leftOut.push_back({column, category, {line}});
}

} // namespace tessarind::csv
