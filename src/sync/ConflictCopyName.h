#pragma once

#include "platform/SyncFolders.h"

#include <optional>
#include <string_view>

namespace tessarind::sync {

// Which sync tool left `fileName` as a conflict copy of the store `Tessarind.ini` (the name
// alone, without a folder), or nothing when it is not one.
std::optional<platform::SyncTool> conflictCopyOfStore(std::string_view fileName);

} // namespace tessarind::sync
