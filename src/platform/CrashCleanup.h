#pragma once

#include <filesystem>
#include <vector>

namespace tessarind::platform {

// What a process that dies of a fatal signal (a crash, an abort, an exceeded CPU limit), or
// of any other signal that ends it where nothing else handles that signal, still does on its
// way out: removes the listed files and makes one rename back, with nothing but calls that
// are safe inside a signal handler. The signal then takes its course as before (the default action,
// or the handler that was installed before).
//
// One set at a time: arming again replaces it.
void armCrashCleanup(const std::vector<std::filesystem::path>& toRemove,
                     const std::filesystem::path& renameFrom,
                     const std::filesystem::path& renameTo);
void disarmCrashCleanup();

} // namespace tessarind::platform
