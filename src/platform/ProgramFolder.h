#pragma once

#include <filesystem>

namespace tessarind::platform {

// The folder of the running executable: where the store and its files live.
std::filesystem::path runningProgramFolder();

} // namespace tessarind::platform
