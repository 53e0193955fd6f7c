#pragma once

#include <optional>
#include <string>

namespace tessarind::records {
struct CategoryDescription;
class Session;
} // namespace tessarind::records

namespace tessarind::mainwin {

// The fields of a record that the copy commands put on the clipboard.
enum class CopiedField { UserName, Password, Address };

// The column of the field in the category's records, or -1 when they have no such field
// (miscellaneous records have neither user name nor password; only web sites an address).
int copiedColumn(const records::CategoryDescription& category, CopiedField field);

// The stored value of the field of record `record`, read from the working copy as the
// session holds it; nothing when the category has no such field or no such record (a row
// that a delete left empty, or keys left above the record count).
std::optional<std::string> storedFieldValue(records::Session& session,
                                            const records::CategoryDescription& category,
                                            CopiedField field, int record);

// The same for the field in `column` of the category's records (Copy field), whatever the
// field; nothing when there is no such column or record.
std::optional<std::string> storedColumnValue(records::Session& session,
                                             const records::CategoryDescription& category,
                                             int column, int record);

} // namespace tessarind::mainwin
