#include "platform/SecretWipe.h"

#include <string.h>

namespace tessarind::platform {

void wipeMemory(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0)
        explicit_bzero(data, size);
}

void wipeString(std::string& text) noexcept {
    // The bytes past the length may hold an earlier, longer text of the same buffer.
    wipeMemory(text.data(), text.capacity());
    text.clear();
}

std::shared_ptr<const std::string> shareWipedOnRelease(std::string text) {
    return std::shared_ptr<const std::string>(new std::string(std::move(text)),
                                              [](const std::string* shared) {
                                                  auto* owned = const_cast<std::string*>(shared);
                                                  wipeString(*owned);
                                                  delete owned;
                                              });
}

} // namespace tessarind::platform
