#pragma once

namespace tessarind::forms {
class RecordGrid;
}

namespace tessarind::records {
class Session;
}

namespace tessarind::recorddialogs {

// Whether the grid still shows the session's records, so that its row numbers name the
// records a command acts on. Checks the working copy first: another program's edit that it
// takes on (a record removed, say) moves the records, and until the grid is filled again a
// row may name another record than the one the user chose.
bool recordsAsShown(records::Session& session, const forms::RecordGrid& grid);

} // namespace tessarind::recorddialogs
