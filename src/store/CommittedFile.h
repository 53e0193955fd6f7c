#pragma once

#include "platform/FileIdentity.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessarind::store {

// What the encryptor writes on its standard output once it has replaced the store: the new
// store file as it wrote it. A file that a sync tool renames in right after is then not taken
// for this commit's, whatever moment the main program looks at the name.
std::string committedFileLine(const platform::FileIdentity& written);
// The identity such a line describes; nothing for any other text.
std::optional<platform::FileIdentity> readCommittedFileLine(std::string_view line);

// Whether `found` (the store's name looked up now) is the file the encryptor described: the
// same file, as it wrote it. Its change time is left out: the rename sets it after the report
// was taken.
bool isCommittedFile(const platform::FileIdentity& committed, const platform::FileIdentity& found);

} // namespace tessarind::store
