#pragma once

#include <optional>
#include <string_view>

namespace tessarind::records {

class ProfileAccess;
struct CategoryDescription;

// More records than anyone keeps: a larger count means the store is malformed.
inline constexpr int kMaxRecordCount = 1'000'000;

// The record count stored under `Number`: decimal digits only (no sign, no blanks, no
// fraction), at most kMaxRecordCount. Nothing when the text is anything else, so that a
// malformed store is reported instead of filling a grid with a guess.
std::optional<int> parseRecordCount(std::string_view text);

// Reads and parses a category's count; a missing key or section counts 0.
std::optional<int> readRecordCount(const ProfileAccess& profile,
                                   const CategoryDescription& category);

} // namespace tessarind::records
