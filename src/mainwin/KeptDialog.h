#pragma once

#include "forms/PlainBoxTexts.h"
#include "identity/PasswordDigest.h"

#include <cstddef>
#include <optional>

namespace tessarind::records {
struct CategoryDescription;
class ProfileAccess;
} // namespace tessarind::records

namespace tessarind::mainwin {

// What a lock keeps of a dialog that held typed text, to open it again after the unlock:
// which dialog it was, the record a change dialog was open on, and the texts of its plain
// boxes. Password boxes are not kept. Nothing of it goes to disk.
struct KeptDialog {
    enum class Kind { AddRecord, ChangeRecord, UserProfile, Options };
    Kind kind = Kind::AddRecord;
    std::size_t category = 0; // its place in records::categories(), for a record dialog
    int record = 0;           // for a change dialog
    // The record's stored fields as they were, digested: the record is known again by them
    // after the unlock, wherever it is then, without keeping its values.
    std::optional<identity::PasswordDigest> recordDigest;
    forms::PlainBoxTexts texts;
};

// A salted digest of the record's stored fields, all of them.
identity::PasswordDigest digestOfRecord(const records::ProfileAccess& profile,
                                        const records::CategoryDescription& category, int record);

// The number the record that `kept` was open on has now: where it was, or where another
// program's change of the store moved it; nothing when it is gone.
std::optional<int> findKeptRecord(const records::ProfileAccess& profile, const KeptDialog& kept,
                                  int recordCount);

// The kept texts of a change dialog under the names of the category's add dialog's boxes.
forms::PlainBoxTexts asAddDialogTexts(const records::CategoryDescription& category,
                                      const forms::PlainBoxTexts& changeTexts);

} // namespace tessarind::mainwin
