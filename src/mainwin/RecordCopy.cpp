/*
 * Looks up one stored value of one record. A named field is first turned into a column, then
 * shares the read that serves plain column numbers: it has the session check its working copy and
 * compares the record number with the count before it reads.
 */
#include "mainwin/RecordCopy.h"

#include "records/Categories.h"
#include "records/CategoryRecords.h"
#include "records/Session.h"

#include <string_view>

namespace tessarind::mainwin {

int copiedColumn(const records::CategoryDescription& category, CopiedField field) {
    switch (field) {
    case CopiedField::UserName:
        return records::columnOf(category, records::FieldRole::UserName);
    case CopiedField::Password:
        return records::columnOf(category, records::FieldRole::Password);
    case CopiedField::Address:
        return records::columnOf(category, records::FieldRole::Address);
    }
    // Reached only by a value outside the enumeration, since each named field returns above.
    return -1;
}

std::optional<std::string> storedColumnValue(records::Session& session,
                                             const records::CategoryDescription& category,
                                             int column, int record) {
    // Columns count from 0: with 5 of them, 0 to 4 pass.
    if (column < 0 || column >= category.columnCount())
        return std::nullopt;
    // Read as the session holds the working copy: one changed behind the program's back is
    // written again from the session's copy first.
    const std::optional<int> count = session.checkedRecordCount(category);
    // Records count from 1: with a count of 3, records 1 to 3 are read, while 0 and 4 give
    // nothing.
    if (!count || record < 1 || record > *count)
        return std::nullopt;
    return records::readField(session.profile(), category, record, column);
}

std::optional<std::string> storedFieldValue(records::Session& session,
                                            const records::CategoryDescription& category,
                                            CopiedField field, int record) {
    const int column = copiedColumn(category, field);
    if (column < 0)
        return std::nullopt;
    return storedColumnValue(session, category, column, record);
}

} // namespace tessarind::mainwin
