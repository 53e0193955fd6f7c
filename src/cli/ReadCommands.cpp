// The commands that only read: the store is deciphered in memory and no file is written.
#include "cli/Commands.h"
#include "cli/FieldNames.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/RecordLookup.h"
#include "csv/CsvExport.h"
#include "passwords/PasswordGenerator.h"
#include "platform/SecretWipe.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "records/RecordSearchIndex.h"
#include "records/SearchFold.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace tessarind::cli {

namespace {

// The same eight characters stand for a password of whatever length, an empty one too, so the
// output tells neither its length nor whether one is set.
constexpr std::string_view kMask = "********";

// One line of a list: `web/3`, the name, and the user name where the category has one.
void appendListLine(std::string& out, const records::CategoryDescription& category,
                    const records::CategoryRecords& records, int record) {
    // The cells lie in one flat row after row, and `record` counts from 0: with 5 fields, record 2
    // starts at cell 10 and is shown as number 3. The first cell of a record is its name.
    const std::size_t first = static_cast<std::size_t>(record) * category.fields.size();
    out += referenceOf(category, record + 1);
    out += '\t';
    out += records.cells[first];
    if (const std::optional<int> user = fieldColumn(category, "username")) {
        out += '\t';
        out += records.cells[first + static_cast<std::size_t>(*user)];
    }
    out += '\n';
}

// The categories a list covers: the one named, or all of them in tab order.
std::vector<const records::CategoryDescription*> listedCategories(const Arguments& arguments) {
    std::vector<const records::CategoryDescription*> listed;
    if (!arguments.operands.empty()) {
        // listRecords has already refused a word that categoryNamed does not know, so no null
        // pointer gets into the list.
        listed.push_back(categoryNamed(arguments.operands[0]));
        return listed;
    }
    // The loop variable has to stay a reference: the list keeps the address of each category, and
    // that of a loop copy would dangle.
    for (const records::CategoryDescription& category : records::categories())
        listed.push_back(&category);
    return listed;
}

// Prints `text` and wipes it: it may hold records.
ExitCode printAndWipe(std::string& text) {
    // fwrite may only fill the buffer, so a closed pipe can show as late as the flush; both have
    // to succeed for kDone. The text is wiped after the flush on either outcome.
    const bool printed = printResult(text) && std::fflush(stdout) == 0;
    platform::wipeString(text);
    return printed ? kDone : kFailed;
}

} // namespace

ExitCode listRecords(const Arguments& arguments, const std::filesystem::path& folder) {
    // Checked before the login, so a mistyped category is refused without a password being asked
    // for.
    if (!arguments.operands.empty() && categoryNamed(arguments.operands[0]) == nullptr)
        return usageError("ls lists web, email or misc.");
    Login login;
    // kDone is 0, so the condition holds only for a failed login, whose code is passed on.
    if (const ExitCode failed = logIn(folder, arguments.passwordStdin, login))
        return failed;
    // The lines are gathered first and printed at the end, so a malformed count in a later
    // category gives its message and no half list.
    std::string out;
    for (const records::CategoryDescription* category : listedCategories(arguments)) {
        const std::optional<records::CategoryRecords> records =
            readCategoryOrTell(*login.profile, *category);
        if (!records)
            return kFailed;
        for (int record = 0; record < records->count; ++record)
            appendListLine(out, *category, *records, record);
    }
    return printAndWipe(out);
}

ExitCode showRecord(const Arguments& arguments, const std::filesystem::path& folder) {
    const std::optional<RecordReference> reference = referenceOrTell(arguments.operands[0]);
    if (!reference)
        return kUsage;
    // The field name is resolved before the login too. Its column stays empty when no attribute
    // was asked for, which selects the full listing further down.
    const std::string* attribute = arguments.value("attribute");
    std::optional<int> column;
    if (attribute) {
        column = fieldColumn(*reference->category, *attribute);
        if (!column)
            return usageError(std::string(categoryName(*reference->category)) +
                              " records have no field " + *attribute + ".");
    }
    Login login;
    if (const ExitCode failed = logIn(folder, arguments.passwordStdin, login))
        return failed;
    Lookup lookup = lookUpRecord(*login.profile, *reference);
    if (!lookup.found)
        return lookup.failure;
    const records::CategoryDescription& category = *reference->category;
    // Record numbers count from 1 and cells from 0: number 3 in a category of 5 fields starts at
    // (3 - 1) * 5 = 10.
    const std::size_t first =
        static_cast<std::size_t>(lookup.found->number - 1) * category.fields.size();
    std::string out;
    // A field asked for by name is printed alone, without its label, and the mask is not applied
    // on this path; show-protected matters only to the full listing.
    if (column) {
        out = lookup.found->records.cells[first + static_cast<std::size_t>(*column)];
        out += '\n';
        return printAndWipe(out);
    }
    const bool showPasswords = arguments.has("show-protected");
    for (std::size_t field = 0; field < category.fields.size(); ++field) {
        out += category.fields[field].changeLabel;
        out += ' ';
        if (category.fields[field].isPassword && !showPasswords)
            out += kMask;
        else
            out += lookup.found->records.cells[first + field];
        out += '\n';
    }
    return printAndWipe(out);
}

ExitCode searchRecords(const Arguments& arguments, const std::filesystem::path& folder) {
    Login login;
    if (const ExitCode failed = logIn(folder, arguments.passwordStdin, login))
        return failed;
    // The query is folded once, outside the loop, and the same folded text is put to the index of
    // each category. A category without a password column hands -1 to its index, which is no
    // column number.
    const std::string folded = records::foldForSearch(arguments.operands[0]);
    std::string out;
    for (const records::CategoryDescription& category : records::categories()) {
        const std::optional<records::CategoryRecords> records =
            readCategoryOrTell(*login.profile, category);
        if (!records)
            return kFailed;
        // Passwords are never searched, as in the window.
        const records::RecordSearchIndex index(records->cells, records->count,
                                               category.columnCount(),
                                               passwordColumn(category).value_or(-1));
        // Matches are indexes from 0, as appendListLine expects: match 2 in web is listed as
        // web/3.
        for (const int record : index.matching(folded))
            appendListLine(out, category, *records, record);
    }
    return printAndWipe(out);
}

ExitCode generatePassword(const Arguments& arguments) {
    int length = passwords::PasswordGenerator::kDefaultLength;
    if (const std::string* given = arguments.value("length")) {
        const std::optional<int> parsed = parseCount(*given);
        // The empty result is tested first, so it is not dereferenced. Both ends of the range are
        // allowed, and text that is no number gets the same message as a number out of range.
        if (!parsed || *parsed < passwords::PasswordGenerator::kMinimumLength ||
            *parsed > passwords::PasswordGenerator::kMaximumLength)
            return usageError("A length runs from " +
                              std::to_string(passwords::PasswordGenerator::kMinimumLength) +
                              " to " +
                              std::to_string(passwords::PasswordGenerator::kMaximumLength) + ".");
        length = *parsed;
    }
    std::string out;
    // A generator that fails throws; that ends here as a message and kFailed, with nothing on
    // standard output.
    try {
        out = passwords::PasswordGenerator().generate(length);
    } catch (const std::exception&) {
        tell(kNoRandomPassword);
        return kFailed;
    }
    out += '\n';
    return printAndWipe(out);
}

ExitCode exportRecords(const Arguments& arguments, const std::filesystem::path& folder) {
    Login login;
    if (const ExitCode failed = logIn(folder, arguments.passwordStdin, login))
        return failed;
    // Told once the login has succeeded and before the first piece is written. It goes to standard
    // error, so it does not end up in the CSV text.
    tell(kExportWarning);
    const std::string* output = arguments.value("output");
    if (output == nullptr) {
        // Two separate failures come back: an empty result means a malformed store, while
        // sinkFailed means that printResult could not write a piece. Pieces go out as they are
        // made, so some may already have been written when either happens.
        bool sinkFailed = false;
        const std::optional<int> records = csv::writeCsv(
            *login.profile, [](std::string_view piece) { return printResult(piece); }, sinkFailed);
        if (!records) {
            tell(kMalformedStore);
            return kFailed;
        }
        // The flush brings out the buffered tail, so an export whose last bytes cannot be written
        // is not reported as done.
        if (sinkFailed || std::fflush(stdout) != 0) {
            tell("The records could not be written. Nothing more was exported.");
            return kFailed;
        }
        tell(*records == 1 ? "1 record was exported."
                           : std::to_string(*records) + " records were exported.");
        return kDone;
    }
    csv::ExportResult result;
    // An exception is folded into the WriteFailed outcome, so the switch gives it the same message
    // and exit code as an ordinary write failure.
    try {
        result = csv::exportToFile(*login.profile, folder, *output);
    } catch (const std::exception&) {
        result.outcome = csv::ExportOutcome::WriteFailed;
    }
    switch (result.outcome) {
    case csv::ExportOutcome::Written:
        tell(result.records == 1
                 ? "1 record was exported to " + *output + "."
                 : std::to_string(result.records) + " records were exported to " + *output + ".");
        return kDone;
    case csv::ExportOutcome::MalformedStore:
        tell(kMalformedStore);
        return kFailed;
    case csv::ExportOutcome::NoRecords:
        tell("The records could not be read. Nothing was exported.");
        return kFailed;
    case csv::ExportOutcome::WriteFailed:
        tell(*output + " could not be written. Nothing was exported.");
        return kFailed;
    case csv::ExportOutcome::ProgramFile:
        tell(*output + " is one of Tessarind's own files. Choose another name.");
        return kFailed;
    }
    // Reached only by an outcome that none of the cases names; it counts as a failure.
    return kFailed;
}

} // namespace tessarind::cli
