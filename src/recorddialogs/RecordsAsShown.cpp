/*
 * Compares the grid's records version with the session's, after checkWorkingCopy() has had its
 * chance to change the latter.
 */
#include "recorddialogs/RecordsAsShown.h"

#include "forms/RecordGrid.h"
#include "records/Session.h"

namespace tessarind::recorddialogs {

bool recordsAsShown(records::Session& session, const forms::RecordGrid& grid) {
    session.checkWorkingCopy();
    return grid.recordsVersion() == session.recordsVersion();
}

} // namespace tessarind::recorddialogs
