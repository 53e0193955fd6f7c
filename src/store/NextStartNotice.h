#pragma once

#include <filesystem>

namespace tessarind::store {

// A word for the next start, where this run could not say it: a program ended by a signal
// asks and shows nothing. It lies in the program folder as Tessarind.note until the next
// start takes it, and holds no record's text: only that the last change may not have been
// saved.
bool leaveLastChangeNotice(const std::filesystem::path& programFolder);
// True when an earlier run left the notice; it is removed.
bool takeLastChangeNotice(const std::filesystem::path& programFolder);

} // namespace tessarind::store
