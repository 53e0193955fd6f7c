#include "sync/StoredOption.h"

#include "platform/BlockInputFile.h"
#include "platform/IniDocument.h"
#include "platform/SecretWipe.h"
#include "store/CipherKey.h"
#include "store/StoreCipher.h"

#include <memory>
#include <span>

namespace tessarind::sync {

std::string storedSyncWarningAccepted(const std::filesystem::path& store) {
    const platform::BlockInputFile file(store);
    if (!file.isOpen())
        return {};
    std::string plain(static_cast<std::size_t>(file.size()), '\0');
    const std::span<unsigned char> bytes(reinterpret_cast<unsigned char*>(plain.data()),
                                         plain.size());
    if (!file.readAt(0, bytes)) {
        platform::wipeString(plain);
        return {};
    }
    store::applyStoreKeystreamAt(bytes, store::kCipherKey, 0);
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
