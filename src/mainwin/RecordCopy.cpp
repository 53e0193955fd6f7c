#include "mainwin/RecordCopy.h"

#include "records/Categories.h"
#include "records/RecordCount.h"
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
    return -1;
}

std::optional<std::string> storedColumnValue(records::Session& session,
                                             const records::CategoryDescription& category,
                                             int column, int record) {
    if (column < 0 || column >= category.columnCount())
        return std::nullopt;
    // Read as the session holds the working copy: one changed behind the program's back is
    // written again from the session's copy first.
    session.checkWorkingCopy();
    const std::optional<int> count = records::readRecordCount(session.profile(), category);
    if (!count || record < 1 || record > *count)
        return std::nullopt;
    const std::string_view prefix = category.fields[static_cast<std::size_t>(column)].prefix;
    return session.profile().ReadProfileValue(category.section, records::recordKey(prefix, record),
                                              "");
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
