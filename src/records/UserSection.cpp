#include "records/UserSection.h"

#include "platform/IniDocument.h"

#include <optional>
#include <utility>

namespace tessarind::records {

namespace {

struct StoredUser {
    std::optional<std::string_view> name;
    std::optional<std::string_view> password;
};

StoredUser userOf(const platform::IniDocument& document) {
    return {document.value(kGeneralSection, kUserNameKey),
            document.value(kGeneralSection, kPasswordKey)};
}

} // namespace

bool holdsSameUser(std::shared_ptr<const std::string> text,
                   std::shared_ptr<const std::string> reference) {
    // Both texts are parsed whole: this runs only when the working copy differs from the
    // reference, which is rare.
    const platform::IniDocument known(std::move(reference));
    const StoredUser user = userOf(known);
    if (!user.name || user.name->empty() || !user.password)
        return false;
    const platform::IniDocument found(std::move(text));
    const StoredUser other = userOf(found);
    return other.name == user.name && other.password == user.password;
}

} // namespace tessarind::records
