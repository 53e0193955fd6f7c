#pragma once

#include <filesystem>
#include <string_view>

namespace tessarind::platform {

enum class Durability {
    // The rename is atomic for readers; a power cut may still lose the new content.
    AtomicOnly,
    // The data and the folder entry are flushed to disk before the call returns.
    Durable,
};

// Replaces `target` with exactly `data`: writes "<target>.new" (mode 0600), checks every
// write's byte count, then renames it over `target`. On any failure the temporary file is
// removed, `target` is left as it was and the call returns false.
bool replaceFileContents(const std::filesystem::path& target, std::string_view data,
                         Durability durability);

// The temporary name replaceFileContents uses for `target`.
std::filesystem::path pendingReplacementPath(const std::filesystem::path& target);

// Second half of a replacement whose new content was written to
// pendingReplacementPath(target) by other means: flushes it to disk, renames it over
// `target` and flushes the folder. On failure the pending file is removed.
bool finishReplacement(const std::filesystem::path& target);

} // namespace tessarind::platform
