// The commands that change the records: each takes the folder, saves once through the same
// session and encryptor as the window, and leaves the folder at rest.
#include "cli/Commands.h"
#include "cli/FieldNames.h"
#include "cli/ImportMessages.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/RecordLookup.h"
#include "cli/WriteSession.h"
#include "csv/CsvImport.h"
#include "passwords/PasswordGenerator.h"
#include "platform/SecretWipe.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "records/RecordCount.h"
#include "records/RecordEdits.h"
#include "records/Utf8.h"

#include <array>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace tessarind::cli {

namespace {

// The options that set a field, by the field's name; the title is set by the record's name
// (add) or by --title (edit).
constexpr std::array<std::string_view, 9> kFieldOptions{
    "username", "url", "notes", "pop3", "smtp", "info1", "info2", "info3", "info4"};

// What a text box would refuse: a line break, more than 255 characters, no UTF-8 text.
std::optional<std::string> unstorable(std::string_view what, std::string_view value) {
    // Tested first, so that the character count further down works on well-formed text only.
    if (!records::isWellFormedUtf8(value))
        return std::string(what) + " is not UTF-8 text.";
    // The length 3 is given because a view made from the literal alone would stop at the zero
    // character and leave it out of the search.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return std::string(what) + " holds a line break.";
    // The prefix length is in bytes but its limit is in characters: 200 letters of two bytes each
    // make 400 bytes and still fit, while a prefix shorter than the value means that characters
    // were left over.
    if (records::utf8PrefixLength(value, records::kMaxValueCharacters) < value.size())
        return std::string(what) + " is longer than " +
               std::to_string(records::kMaxValueCharacters) + " characters.";
    return std::nullopt;
}

// The new values a command line gives for a record's fields, by column; checked against the
// category before anything is asked.
struct FieldValues {
    // An empty optional means the field was not given and keeps what it has; an empty string is a
    // value and clears the field.
    std::vector<std::optional<std::string>> byColumn;
    bool promptPassword = false;
    int generatedLength = 0; // 0: none generated

    FieldValues() = default;
    // Copying is off, so the values stay in the one object whose destructor wipes them.
    FieldValues(const FieldValues&) = delete;
    FieldValues& operator=(const FieldValues&) = delete;
    ~FieldValues() {
        for (std::optional<std::string>& value : byColumn) {
            if (value)
                platform::wipeString(*value);
        }
    }
    // Counts an option given with empty text as a change, so `--notes ""` is enough for an edit.
    bool changesAnything() const {
        return promptPassword || generatedLength > 0 ||
               std::any_of(byColumn.begin(), byColumn.end(),
                           [](const std::optional<std::string>& v) { return v.has_value(); });
    }
};

// Reads the field options into `values`; a usage error (told) when they do not fit.
bool readFieldOptions(const Arguments& arguments, const records::CategoryDescription& category,
                      FieldValues& values) {
    // Sized before anything is stored: setField writes by column, and mergedFields later reads one
    // entry for each field of the category.
    values.byColumn.resize(category.fields.size());
    const std::string_view categoryWord = categoryName(category);
    // Looks for the column first, so an option the category lacks is reported as such, whatever
    // its value holds. Both faults are told here, and the callers only pass false on.
    const auto setField = [&](std::string_view field, std::string_view option,
                              const std::string& value) {
        const std::optional<int> column = fieldColumn(category, field);
        if (!column) {
            usageError(std::string(categoryWord) + " records have no field " + std::string(field) +
                       " (" + std::string(option) + ").");
            return false;
        }
        if (const std::optional<std::string> fault = unstorable(option, value)) {
            usageError(*fault);
            return false;
        }
        values.byColumn[static_cast<std::size_t>(*column)] = value;
        return true;
    };
    for (const std::string_view field : kFieldOptions) {
        if (const std::string* value = arguments.value(field)) {
            if (!setField(field, "--" + std::string(field), *value))
                return false;
        }
    }
    if (const std::string* title = arguments.value("title")) {
        if (!setField("title", "--title", *title))
            return false;
    }
    // The password is not among the field options; it is asked for or generated later by
    // settlePassword, and only the wish for it is noted here. That keeps the usage checks ahead of
    // the login.
    values.promptPassword = arguments.has("password-prompt");
    const bool generate = arguments.has("generate");
    if (values.promptPassword && generate) {
        usageError("Give -p or -g, not both.");
        return false;
    }
    if ((values.promptPassword || generate) && !passwordColumn(category)) {
        usageError(std::string(categoryWord) + " records have no password.");
        return false;
    }
    if (arguments.has("length") && !generate) {
        usageError("-L sets the length of a generated password: add -g.");
        return false;
    }
    if (generate) {
        // The default holds unless -L gives a length within the allowed range.
        values.generatedLength = passwords::PasswordGenerator::kDefaultLength;
        if (const std::string* given = arguments.value("length")) {
            const std::optional<int> length = parseCount(*given);
            if (!length || *length < passwords::PasswordGenerator::kMinimumLength ||
                *length > passwords::PasswordGenerator::kMaximumLength) {
                usageError("A length runs from " +
                           std::to_string(passwords::PasswordGenerator::kMinimumLength) + " to " +
                           std::to_string(passwords::PasswordGenerator::kMaximumLength) + ".");
                return false;
            }
            values.generatedLength = *length;
        }
    }
    return true;
}

// Fills in the new password (asked for or generated) after the login; false when there is
// none (said why).
bool settlePassword(const records::CategoryDescription& category, FieldValues& values) {
    // A category without a password column has nothing to settle and counts as success;
    // readFieldOptions has already refused -p and -g for it.
    const std::optional<int> column = passwordColumn(category);
    if (!column)
        return true;
    std::optional<std::string>& password = values.byColumn[static_cast<std::size_t>(*column)];
    if (values.promptPassword) {
        password = readEntryPassword();
        if (!password)
            return false;
        // Values from the command line were checked before the login, but this one is known only
        // now. It is therefore told as a plain failure, without the hint to the help.
        if (const std::optional<std::string> fault = unstorable("The password", *password)) {
            tell(*fault);
            return false;
        }
    } else if (values.generatedLength > 0) {
        // A failed generator returns false, so the record is not saved with an empty or old
        // password in place of the new one.
        try {
            password = passwords::PasswordGenerator().generate(values.generatedLength);
        } catch (const std::exception&) {
            tell(kNoRandomPassword);
            return false;
        }
    }
    return true;
}

// The record's fields: what the command line gives, else what `current` holds.
std::vector<std::string> mergedFields(const FieldValues& values,
                                      const std::vector<std::string>& current) {
    // Works on a copy and replaces only the given columns: {a, b, c} with column 1 set to x gives
    // {a, x, c}. It relies on byColumn having been sized by readFieldOptions.
    std::vector<std::string> fields = current;
    for (std::size_t column = 0; column < fields.size(); ++column) {
        if (values.byColumn[column])
            fields[column] = *values.byColumn[column];
    }
    return fields;
}

void wipeAll(std::vector<std::string>& texts) {
    for (std::string& text : texts)
        platform::wipeString(text);
}

} // namespace

// Checks all that the command line alone can decide, then logs in, settles the password, builds
// the record and saves it. Once logInAndOpen has succeeded, each return goes through write.close,
// which has the last word on the exit code.
ExitCode addRecord(const Arguments& arguments, const std::filesystem::path& folder) {
    const std::optional<RecordReference> reference = referenceOrTell(arguments.operands[0]);
    if (!reference)
        return kUsage;
    // Digits alone mean an existing record, so web/7 cannot name a new one; the message offers
    // web/=7 instead. The slash is there to be found, since the reference was parsed.
    if (reference->number)
        return usageError("A new record is given by its name: " +
                          std::string(categoryName(*reference->category)) +
                          "/=" + arguments.operands[0].substr(arguments.operands[0].find('/') + 1) +
                          " for one named by digits.");
    if (const std::optional<std::string> fault = unstorable("The name", reference->name))
        return usageError(*fault);
    const records::CategoryDescription& category = *reference->category;
    FieldValues values;
    if (arguments.has("title"))
        return usageError("add takes the name from the record: web/NAME.");
    if (!readFieldOptions(arguments, category, values))
        return kUsage;
    // Has to follow readFieldOptions, which sizes byColumn; before that there is no column 0 to
    // write to. Column 0 holds the name.
    values.byColumn[0] = reference->name;

    // Declared after `values`, which the callback uses by reference, so the values outlive the
    // session.
    WriteSession write(folder);
    if (const ExitCode failed = write.logInAndOpen(
            arguments.passwordStdin, [&] { return settlePassword(category, values); }))
        return failed;
    const std::optional<int> count = records::readRecordCount(write.session().profile(), category);
    // At the limit itself the new record would already be one too many, hence >= and not >.
    if (*count >= records::kMaxRecordCount) {
        tell(kCategoryFull);
        return write.close(kFailed);
    }
    // A new record merges onto empty strings, so the fields not given are stored empty.
    std::vector<std::string> fields =
        mergedFields(values, std::vector<std::string>(category.fields.size()));
    const records::KeyWrites writes = records::addRecord(category, *count, fields);
    wipeAll(fields);
    ExitCode result = write.save(writes);
    result = write.close(result);
    // The reference is printed only when both the save and the close went well. With 4 records
    // before, the new one is number 5, hence count + 1.
    if (result == kDone)
        printResult(referenceOf(category, *count + 1) + "\n");
    return result;
}

// Reads the record as it stands, lays the given values over it and writes the result back. Field
// options that do not fit, or none at all, are refused before the login.
ExitCode editRecord(const Arguments& arguments, const std::filesystem::path& folder) {
    const std::optional<RecordReference> reference = referenceOrTell(arguments.operands[0]);
    if (!reference)
        return kUsage;
    const records::CategoryDescription& category = *reference->category;
    FieldValues values;
    if (!readFieldOptions(arguments, category, values))
        return kUsage;
    if (!values.changesAnything())
        return usageError("edit needs a field to change.");

    WriteSession write(folder);
    if (const ExitCode failed = write.logInAndOpen(
            arguments.passwordStdin, [&] { return settlePassword(category, values); }))
        return failed;
    const records::ProfileAccess& profile = write.session().profile();
    // Looked up only in the opened session, so the number and the cells come from the same store
    // that is then written.
    Lookup lookup = lookUpRecord(profile, *reference);
    if (!lookup.found)
        return write.close(lookup.failure);
    const std::size_t first =
        static_cast<std::size_t>(lookup.found->number - 1) * category.fields.size();
    std::vector<std::string> current;
    for (std::size_t column = 0; column < category.fields.size(); ++column)
        current.emplace_back(lookup.found->records.cells[first + column]);
    std::vector<std::string> fields = mergedFields(values, current);
    wipeAll(current);
    records::KeyWrites writes = records::changeRecord(category, lookup.found->number, fields);
    wipeAll(fields);
    // A field left alone keeps its stored bytes, however long and in whatever code page.
    records::keepUnchangedValues(profile, writes);
    // save needs the values, so they are wiped after it and before the close, whether or not it
    // succeeded.
    ExitCode result = write.save(writes);
    for (platform::IniEntry& entry : writes)
        platform::wipeString(entry.value);
    return write.close(result);
}

ExitCode removeRecord(const Arguments& arguments, const std::filesystem::path& folder) {
    const std::optional<RecordReference> reference = referenceOrTell(arguments.operands[0]);
    if (!reference)
        return kUsage;
    WriteSession write(folder);
    if (const ExitCode failed = write.logInAndOpen(arguments.passwordStdin))
        return failed;
    const records::ProfileAccess& profile = write.session().profile();
    Lookup lookup = lookUpRecord(profile, *reference);
    if (!lookup.found)
        return write.close(lookup.failure);
    // The count passed is the one from before the deletion, read in the same lookup as the
    // record's number.
    records::RecordBatch batch = records::deleteRecord(*reference->category, lookup.found->number,
                                                       lookup.found->records.count);
    // The batch is wiped only after save has used it; close then turns the result into the final
    // exit code.
    ExitCode result = write.save(batch);
    for (platform::IniEntry& entry : batch.writes)
        platform::wipeString(entry.value);
    return write.close(result);
}

// Reads the file, plans its records against the opened store, saves the plan and reports. The file
// is opened only after the login, so a wrong password is told before an unreadable file.
ExitCode importRecords(const Arguments& arguments, const std::filesystem::path& folder) {
    const std::string& file = arguments.operands[0];
    WriteSession write(folder);
    if (const ExitCode failed = write.logInAndOpen(arguments.passwordStdin))
        return failed;
    // The plan lives outside the try block because the handler records its problem there and the
    // checks after it read that problem.
    csv::ImportPlan plan;
    ExitCode result = kDone;
    try {
        const std::optional<std::string> text = csv::readImportFile(file);
        if (!text) {
            tell(file + " could not be read. Nothing was imported.");
            return write.close(kFailed);
        }
        // A plan without writes skips the save; the result then stays kDone, and the summary is
        // still told after the close.
        plan = csv::planImport(*text, write.session().profile());
        // Every record of the file in one write and one commit: all of them are stored, or
        // none.
        if (plan.problem == csv::ImportProblem::None && !plan.writes.empty())
            result = write.save(plan.writes, plan.records);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a refusal like the others, so the command still reaches
        // write.close instead of leaving through the exception.
        plan.problem = csv::ImportProblem::TooLarge;
    }
    // Kept apart from the other problems because the fault lies in the store and not in the
    // imported file, so the message does not name that file.
    if (plan.problem == csv::ImportProblem::MalformedStore) {
        tell(kMalformedStore);
        return write.close(kFailed);
    }
    if (plan.problem != csv::ImportProblem::None) {
        tell(importRefused(plan, file));
        return write.close(kFailed);
    }
    // The close comes before the summary: if it fails, its code is returned and no records are
    // announced as imported.
    result = write.close(result);
    if (result == kDone)
        tell(importSummary(plan.summary));
    return result;
}

} // namespace tessarind::cli
