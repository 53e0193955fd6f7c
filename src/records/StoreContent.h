#pragma once

#include "records/Categories.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::platform {
class IniDocument;
}

namespace tessarind::records {

// The sections a merge takes over key by key: the user profile and the options.
inline constexpr std::string_view kOptionsSection = "Options";

// What a store holds, as stored bytes (neither decoded nor cut): every category's records and
// the profile's and options' keys.
struct StoreContent {
    using Record = std::vector<std::string>; // the fields in column order
    struct Setting {
        std::string section;
        std::string key;
        std::string value;
    };

    StoreContent() = default;
    StoreContent(const StoreContent&) = default;
    StoreContent(StoreContent&&) = default;
    StoreContent& operator=(const StoreContent&) = default;
    StoreContent& operator=(StoreContent&&) = default;
    // The values are passwords and the login password: they are wiped before they are freed.
    ~StoreContent() { wipe(); }
    // Wipes every value and leaves the content empty.
    void wipe() noexcept;

    std::array<std::vector<Record>, kCategoryCount> records;
    std::vector<Setting> settings; // [General] then [Options], each in text order

    // The value of a setting (names compared without regard to ASCII case).
    std::optional<std::string_view> setting(std::string_view section, std::string_view key) const;
    std::optional<std::string_view> userName() const;
};

// How a text reads as a store.
enum class StoreReading {
    Store,   // a store with a user
    NoStore, // empty, cut, garbage, a record count that is no count, or no user in it
};

// Reads `text` as a store. `wholeOnly` also takes a cut text for no store: one that does not
// end with a line end, or where a record within the count has none of its keys (a store is
// always written whole).
StoreReading readStoreContent(const platform::IniDocument& text, StoreContent& content,
                              bool wholeOnly);

} // namespace tessarind::records
