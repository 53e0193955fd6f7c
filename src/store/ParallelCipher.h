#pragma once

#include <span>
#include <string_view>

namespace tessarind::store {

// applyStoreKeystream over a large buffer, split over a few threads where that gains.
void applyStoreKeystreamInParallel(std::span<unsigned char> bytes, std::string_view passwordKey);

} // namespace tessarind::store
