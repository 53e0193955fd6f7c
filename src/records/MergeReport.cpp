/*
 * Turns the outcome of a merge into the text shown to the user. The report's kind picks the
 * branch: a merge that brought something in builds its text sentence by sentence from the counts
 * and flags, the failures choose their wording by whether a found file was moved aside, and a
 * merge with nothing new yields an empty string.
 */
#include "records/MergeReport.h"

namespace tessarind::records {

namespace {

std::string recordsText(int count) {
    return count == 1 ? std::string("1 record") : std::to_string(count) + " records";
}

// The space goes in only between sentences, so whichever parts of a merge apply, the text never
// starts with a blank.
void addSentence(std::string& text, const std::string& sentence) {
    if (!text.empty())
        text += ' ';
    text += sentence;
}

} // namespace

std::string mergeMessage(const MergeReport& report, const std::filesystem::path& other) {
    using Kind = MergeReport::Kind;
    std::string text;
    switch (report.kind) {
    case Kind::Merged:
        // With recordsIn 2 and recordsReplaced 1 the text begins "2 records came in from another
        // copy of the store. 1 record was changed in another copy".
        if (report.recordsIn > 0)
            addSentence(text,
                        recordsText(report.recordsIn) + " came in from another copy of the store.");
        if (report.recordsReplaced > 0)
            addSentence(text, recordsText(report.recordsReplaced) +
                                  (report.recordsReplaced == 1 ? " was" : " were") +
                                  " changed in another copy of the store and updated here.");
        // passwordCameIn counts only together with profileChanged, and its sentence then replaces
        // the general one about the profile.
        if (report.profileChanged)
            addSentence(text, report.passwordCameIn
                                  ? "The login password came in from another copy of the "
                                    "store: the next login uses it."
                                  : "The user profile came in from another copy of the store.");
        if (report.optionsChanged)
            addSentence(text, "The options came in from another copy of the store.");
        break;
    case Kind::NotThisUsersStore:
    case Kind::Unreadable: {
        // The clause starts with a space because a file name comes before it in both sentences
        // below.
        const std::string what = report.kind == Kind::Unreadable
                                     ? " is not a store that can be read"
                                     : " is not a store of this user";
        if (report.keptAs.empty())
            text = other.filename().string() + what + ": it was left as it is.";
        else
            text = "The file found in place of " + other.filename().string() + what +
                   ". It was kept as " + report.keptAs.filename().string() +
                   ", and the store holds this session's records again.";
        break;
    }
    case Kind::NotSaved:
        // A file that was moved aside left the store's name empty: the user must hear where
        // it went, and that the records are not in the store.
        if (report.keptAs.empty())
            text = report.otherCopysRecords
                       ? "The records of another copy of the store could not be saved."
                       : "The change could not be saved.";
        else
            text = "The file found in place of " + other.filename().string() + " was kept as " +
                   report.keptAs.filename().string() +
                   ". This session's records could not be saved in the store.";
        break;
    case Kind::NothingNew:
        break;
    }
    return text;
}

} // namespace tessarind::records
