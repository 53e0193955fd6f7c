#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tessarind::identity {

// Where the user's name and password live in the working copy.
inline constexpr std::string_view kGeneralSection = "General";
inline constexpr std::string_view kUserNameKey = "UName";
inline constexpr std::string_view kPasswordKey = "PWord";

// The working copy holds UTF-8; the widgets hold QString.
inline std::string toStored(const QString& text) {
    return text.toStdString();
}

inline QString fromStored(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace tessarind::identity
