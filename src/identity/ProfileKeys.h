#pragma once

#include "forms/StoredText.h"

#include <string>
#include <string_view>

namespace tessarind::identity {

// Where the user's name and password live in the working copy.
inline constexpr std::string_view kGeneralSection = "General";
inline constexpr std::string_view kUserNameKey = "UName";
inline constexpr std::string_view kPasswordKey = "PWord";

using forms::fromStored;
using forms::toStored;

} // namespace tessarind::identity
