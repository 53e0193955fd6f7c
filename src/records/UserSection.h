#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tessarind::records {

// Where the user's name and password live in the working copy.
inline constexpr std::string_view kGeneralSection = "General";
inline constexpr std::string_view kUserNameKey = "UName";
inline constexpr std::string_view kPasswordKey = "PWord";

// True when `text` holds the user section of `reference` with the same user name and
// password, byte for byte: another program of the same user wrote it, not a stranger or a
// fault that lost the section. A reference without a user matches nothing.
bool holdsSameUser(std::shared_ptr<const std::string> text,
                   std::shared_ptr<const std::string> reference);

} // namespace tessarind::records
