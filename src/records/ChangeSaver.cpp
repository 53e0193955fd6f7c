/*
 * A failed write of the working copy ends the save before any commit starts.
 */
#include "records/ChangeSaver.h"

namespace tessarind::records {

bool ChangeSaver::save(std::span<const platform::IniEntry> entries) {
    if (!profile_.WriteProfileValues(entries))
        return false;
    return store_.commit() && store_.waitForCommit();
}

} // namespace tessarind::records
