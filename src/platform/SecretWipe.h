#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tessarind::platform {

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not leave out, as
// it may a plain memset of memory that is freed right after.
void wipeMemory(void* data, std::size_t size) noexcept;

// Overwrites the text's bytes (all of its buffer, not only its length) and empties it.
void wipeString(std::string& text) noexcept;

// `text`, shared; its bytes are wiped when the last holder lets it go.
std::shared_ptr<const std::string> shareWipedOnRelease(std::string text);

// Said once at start by a program whose operator delete wipes every block it gives back, so
// that code about to delete a text may leave its wipe to that (one pass over its bytes, not
// two); asked by such code.
void noteFreedBlocksAreWiped() noexcept;
bool freedBlocksAreWiped() noexcept;

} // namespace tessarind::platform
