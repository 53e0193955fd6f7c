#pragma once

#include "forms/MessageService.h"

#include <filesystem>

namespace tessarind::mainwin {

// The start-up failure message, with a line that names the program folder when the cause is
// plain: Tessarind cannot write there (a copy owned by root, a read-only disk).
forms::Message startUpFailureIn(const std::filesystem::path& programFolder);

} // namespace tessarind::mainwin
