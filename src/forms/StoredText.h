#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tessarind::forms {

// The working copy and the category descriptions hold UTF-8; the widgets hold QString.
inline QString fromStored(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStored(const QString& text) {
    return text.toStdString();
}

} // namespace tessarind::forms
