#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace tessarind::platform {

// The root keys a program reads from; only the machine-wide one is used.
enum class RegistryRoot {
    LocalMachine,
};

// The registry's kinds of value that matter here; any other number is some other kind.
inline constexpr std::uint32_t kRegistryText = 1;
inline constexpr std::uint32_t kRegistryNumber = 4;

// One value as the registry hands it over: its kind and its bytes, a text with the NUL
// that ends it, a number as four bytes, lowest first.
struct RegistryValue {
    std::uint32_t type = kRegistryText;
    std::string bytes;
};

// Reads values of the system's settings; never writes.
class Registry {
public:
    virtual ~Registry() = default;
    // Nothing when the key or the value is missing, or the value does not fit in `capacity`
    // bytes.
    virtual std::optional<RegistryValue> read(RegistryRoot root, const std::string& keyPath,
                                              const std::string& valueName,
                                              std::size_t capacity) = 0;
};

// On Linux the only value answered is the path of the system-information program, under
// the key that names it: the first of the desktop's system-information programs installed
// on PATH. Every other value is missing.
std::shared_ptr<Registry> desktopRegistry();

// The key and value names under which the system-information program is found.
inline constexpr const char* kSystemInformationKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr const char* kSystemInformationValue = "PATH";
inline constexpr const char* kSharedToolsKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr const char* kSharedToolsValue = "MSINFO";

// A registry whose values a test sets.
class MemoryRegistry final : public Registry {
public:
    void set(const std::string& keyPath, const std::string& valueName, RegistryValue value) {
        values_[{keyPath, valueName}] = std::move(value);
    }
    // A text value as the registry stores it, with its ending NUL.
    void setText(const std::string& keyPath, const std::string& valueName,
                 const std::string& text) {
        set(keyPath, valueName, {kRegistryText, text + '\0'});
    }

    std::optional<RegistryValue> read(RegistryRoot, const std::string& keyPath,
                                      const std::string& valueName, std::size_t capacity) override {
        const auto found = values_.find({keyPath, valueName});
        if (found == values_.end() || found->second.bytes.size() > capacity)
            return std::nullopt;
        return found->second;
    }

private:
    std::map<std::tuple<std::string, std::string>, RegistryValue> values_;
};

} // namespace tessarind::platform
