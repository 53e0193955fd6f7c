#include "sync/StoredOption.h"

#include "platform/IniDocument.h"
#include "platform/SecretWipe.h"
#include "store/StoreVersion.h"

#include <memory>

namespace tessarind::sync {

std::string storedSyncWarningAccepted(const std::filesystem::path& store) {
    std::string plain;
    store::StoreIdentity identity;
    if (store::readStoreVersion(store, plain, identity) != store::VersionRead::Read) {
        platform::wipeString(plain);
        return {};
    }
    // Held here as well as by the document, so that it can be wiped once the key is read.
    const auto text = std::make_shared<std::string>(std::move(plain));
    std::string value;
    {
        const platform::IniDocument document{std::shared_ptr<const std::string>(text)};
        if (const auto found = document.value("Options", kSyncWarningAcceptedKey))
            value = std::string(*found);
    }
    platform::wipeString(*text);
    return value;
}

} // namespace tessarind::sync
