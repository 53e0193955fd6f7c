/*
 * Puts the outcome of a CSV import into words. A refused plan becomes a short explanation that
 * ends by saying nothing was imported; a finished import becomes a count by category, followed by
 * one line for each kind of change made on the way. The helpers supply the parts: the wording of a
 * fault, a shortened list of column names and line numbers joined into runs. The text is returned,
 * and printing it is left to the caller.
 */
#include "cli/ImportMessages.h"

#include "csv/CsvColumns.h"
#include "csv/CsvImport.h"
#include "records/Categories.h"

#include <span>
#include <vector>

namespace tessarind::cli {

namespace {

std::string faultText(csv::RowFault fault) {
    switch (fault) {
    case csv::RowFault::UnclosedQuote:
        return "has a quoted field that is never closed";
    case csv::RowFault::MisplacedQuote:
        return "has a quotation mark where a field cannot have one";
    case csv::RowFault::TooFewFields:
        return "has fewer fields than the header row";
    case csv::RowFault::TooManyFields:
        return "has more fields than the header row";
    }
    // Reached only by a value outside the cases above. As the switch has no default, a compiler
    // can warn when a new fault is given no words.
    return {};
}

// A file without a header row has its first record where the names are: only the first few
// are named, each cut short, so that no whole record is spelled out.
constexpr std::size_t kMostColumnsShown = 12;
// Counted in UTF-8 bytes, so a name with accents or in another script may show fewer than 24
// characters.
constexpr std::size_t kMostNameBytes = 24;

std::string columnList(const std::vector<std::string>& names) {
    if (names.empty())
        return "none";
    std::string list;
    for (std::size_t i = 0; i < names.size() && i < kMostColumnsShown; ++i) {
        if (i > 0)
            list += ", ";
        std::string name = names[i];
        if (name.size() > kMostNameBytes) {
            // Byte 24 is the first one to be dropped. If it continues a character (its top bits
            // are 10), the cut moves back to that character's first byte: for a three-byte
            // character in bytes 23 to 25 it goes from 24 to 23, and the whole character is left
            // out.
            std::size_t cut = kMostNameBytes;
            // Never inside a character.
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
                --cut;
            name = name.substr(0, cut) + "\u2026";
        }
        list += '"' + name + '"';
    }
    // With 15 names, 12 are listed and " and 3 more" follows.
    if (names.size() > kMostColumnsShown)
        list += " and " + std::to_string(names.size() - kMostColumnsShown) + " more";
    return list;
}

// "3, 5-7, 9": every line, runs joined.
std::string lineList(std::span<const int> lines) {
    std::string list;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t last = i;
        while (last + 1 < lines.size() && lines[last + 1] == lines[last] + 1)
            ++last;
        if (!list.empty())
            list += ", ";
        list += std::to_string(lines[i]);
        if (last != i) {
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string&&.
            list += '-';
            list += std::to_string(lines[last]);
        }
        i = last + 1;
    }
    return list;
}

std::string groupOf(std::size_t category) {
    return std::string(csv::groupName(records::categories()[category]));
}

} // namespace

// Which members of the plan are read depends on its problem: the line and the fault for a
// malformed file, the columns found for unknown columns. A plan without a problem gives an empty
// string.
std::string importRefused(const csv::ImportPlan& plan, std::string_view file) {
    const std::string shown(file);
    switch (plan.problem) {
    case csv::ImportProblem::None:
        break;
    case csv::ImportProblem::Malformed:
        return "Line " + std::to_string(plan.line) + " of " + shown + " " + faultText(plan.fault) +
               ". Nothing was imported.";
    case csv::ImportProblem::UnknownColumns:
        if (plan.columnsFound.empty())
            return "The first line of " + shown +
                   " names no column that Tessarind knows (a title or name, a user name, a "
                   "password, an address). Nothing was imported.";
        return "Tessarind does not know the columns of " + shown +
               ". Columns found: " + columnList(plan.columnsFound) + ". Nothing was imported.";
    case csv::ImportProblem::TooManyRecords:
        return "A category would hold more than a million records. Nothing was imported.";
    case csv::ImportProblem::MalformedStore:
    case csv::ImportProblem::NoRecords:
        return "The records could not be read. Nothing was imported.";
    case csv::ImportProblem::TooLarge:
        return shown + " is too large. Nothing was imported.";
    }
    return {};
}

// The entries of `added` are in the order of records::categories(), as the index is used for both.
// A category that received nothing is still listed with 0, so counts of 2, 0 and 1 give a total of
// 3 and three parts.
std::string importSummary(const csv::ImportSummary& summary) {
    int total = 0;
    std::string landed;
    for (std::size_t category = 0; category < summary.added.size(); ++category) {
        total += summary.added[category];
        if (!landed.empty())
            landed += ", ";
        landed += std::to_string(summary.added[category]) + " in " + groupOf(category);
    }
    std::string text = total == 1
                           ? "1 record was imported: " + landed + "."
                           : std::to_string(total) + " records were imported: " + landed + ".";
    // Adds one line of text for a kind of change, or nothing when no line of the file was
    // affected, so an import without changes ends after its first sentence.
    const auto add = [&](const std::string& what, const std::vector<int>& lines) {
        if (lines.empty())
            return;
        text += '\n';
        text += what;
        text += lines.size() == 1 ? ": line " : ": lines ";
        text += lineList(lines);
        text += '.';
    };
    add("Line breaks inside a field became blanks", summary.lineBreakLines);
    add("Characters that cannot be stored (NUL, or bytes that are not UTF-8 text) were removed "
        "or replaced",
        summary.unstorableLines);
    add("Fields longer than 255 characters were cut at 255", summary.cutLines);
    // One note for each column and category: the same column may have a place in one category and
    // none in another.
    for (const csv::LeftOutColumn& column : summary.leftOut)
        add("\"" + column.column + "\" has no place in " + groupOf(column.category) +
                " records and was left out",
            column.lines);
    return text;
}

} // namespace tessarind::cli
