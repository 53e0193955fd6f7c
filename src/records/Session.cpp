#include "records/Session.h"

#include <utility>

namespace tessarind::records {

Session::Session(const std::filesystem::path& programFolder)
    : store_(programFolder), profile_(store_.workingCopyPath()) {}

store::OpenOutcome Session::open() {
    const store::OpenOutcome outcome = store_.open();
    // The text the open has just written, already parsed: nothing reads it back.
    if (auto workingCopy = store_.takeWorkingCopy())
        profile_.adoptWorkingCopy(std::move(*workingCopy));
    return outcome;
}

bool Session::close() {
    return store_.close();
}

bool Session::save(std::span<const platform::IniEntry> entries) {
    const std::optional<std::string> before = profile_.contents();
    // Without the previous bytes a failed commit could not be undone: write nothing.
    if (!before)
        return false;
    if (!profile_.WriteProfileValues(entries))
        return false;
    if (store_.commit() && store_.waitForCommit())
        return true;
    // Back to what the store holds. Should even that fail, the working copy is still never
    // committed at close: the user was told this change was not saved.
    profile_.restoreContents(*before);
    store_.abandonFailedCommit();
    return false;
}

} // namespace tessarind::records
