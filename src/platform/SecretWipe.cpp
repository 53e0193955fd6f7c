#include "platform/SecretWipe.h"

#include <atomic>
#include <string.h>

namespace tessarind::platform {
namespace {

constinit std::atomic<bool> freedBlocksWiped{false};

} // namespace

void noteFreedBlocksAreWiped() noexcept {
    freedBlocksWiped.store(true, std::memory_order_relaxed);
}

bool freedBlocksAreWiped() noexcept {
    return freedBlocksWiped.load(std::memory_order_relaxed);
}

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
                                                  // The delete wipes both blocks itself where
                                                  // the program's operator delete does.
                                                  if (!freedBlocksAreWiped())
                                                      wipeString(*owned);
                                                  delete owned;
                                              });
}

} // namespace tessarind::platform
