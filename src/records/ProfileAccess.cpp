/*
 * Gives access to the working copy through one IniFile, which stands for a file on disk or a
 * document in memory. Values are handed out as UTF-8 text cut to the character limit, either as a
 * string of their own or, where the stored bytes already are that text, as a view of them.
 */
#include "records/ProfileAccess.h"

#include "records/StoredValueText.h"
#include "records/Utf8.h"

#include <system_error>
#include <utility>

namespace tessarind::records {

namespace {

// Decoding comes before the cut because the limit counts characters of the decoded text: 300
// two-byte characters keep 510 bytes.
std::string textCutToMaxCharacters(std::string stored) {
    // Most values are UTF-8 already and are cut where they lie.
    std::string text = isWellFormedUtf8(stored) ? std::move(stored) : storedValueText(stored);
    text.resize(utf8PrefixLength(text, kMaxValueCharacters));
    return text;
}

} // namespace

ProfileAccess::ProfileAccess(std::filesystem::path workingCopy) : file_(std::move(workingCopy)) {}

ProfileAccess::ProfileAccess(platform::IniDocument inMemory) : file_(std::move(inMemory)) {}

bool ProfileAccess::workingCopyExists() const {
    if (file_.isInMemory())
        return true;
    // With an error code exists() does not throw: a path that cannot be examined counts as not
    // there.
    std::error_code error;
    return std::filesystem::exists(file_.path(), error);
}

std::string ProfileAccess::ReadProfileValue(std::string_view section, std::string_view key,
                                            std::string_view defaultValue) const {
    std::optional<std::string> stored = file_.value(section, key);
    // The default goes through the same 255-character limit as a stored value.
    return textCutToMaxCharacters(stored ? std::move(*stored) : std::string(defaultValue));
}

std::string_view ProfileAccess::readProfileText(std::string_view section, std::string_view key,
                                                std::string& copy) const {
    return shownText(file_.valueView(section, key), copy);
}

std::string_view ProfileAccess::shownText(std::optional<std::string_view> stored,
                                          std::string& copy) {
    // In ASCII one byte is one character, so the byte size alone settles the limit.
    if (stored && stored->size() <= kMaxValueCharacters && isAscii(*stored))
        return *stored;
    // Other text may be longer than 255 bytes and still fit: 200 two-byte characters take 400.
    if (stored && isWellFormedUtf8(*stored) &&
        utf8PrefixLength(*stored, kMaxValueCharacters) == stored->size())
        return *stored;
    // A missing key leaves `copy` empty, so an older text in it is not handed out.
    copy = textCutToMaxCharacters(stored ? std::string(*stored) : std::string());
    return copy;
}

bool ProfileAccess::WriteProfileValue(std::string_view section, std::string_view key,
                                      std::string_view value) {
    return file_.write(section, key, value);
}

bool ProfileAccess::WriteProfileValues(const platform::IniWrites& writes,
                                       platform::IniFile::Placement placement) {
    return file_.write(writes, placement);
}

} // namespace tessarind::records
