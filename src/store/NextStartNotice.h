#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::store {

// A word for the next start, where this run could not say it: a program ended by a signal
// asks and shows nothing, and the end says what a merge brought in without a window. It lies
// in the program folder as Tessarind.note until the next start takes it, and holds no
// record's text: only that the last change may not have been saved, and short notes such as
// how many records came in.
bool leaveLastChangeNotice(const std::filesystem::path& programFolder);
// Adds `note` (one line) to what the next start says.
bool leaveNextStartNote(const std::filesystem::path& programFolder, std::string_view note);

// What an earlier run left; the notice is removed.
struct NextStartNotice {
    bool lastChangeMayBeLost = false;
    std::vector<std::string> notes;
};
NextStartNotice takeNextStartNotice(const std::filesystem::path& programFolder);
// True when an earlier run left the word that the last change may be lost; the notice,
// notes and all, is removed.
bool takeLastChangeNotice(const std::filesystem::path& programFolder);

} // namespace tessarind::store
