#include "platform/Registry.h"

#include "platform/ProgramStarter.h"

#include <array>

namespace tessarind::platform {

namespace {

// Programs that show what the machine is made of, as the desktops ship them; the first one
// installed is the system-information program.
constexpr std::array kSystemInformationPrograms{"hardinfo2", "hardinfo", "kinfocenter", "lshw-gtk",
                                                "sysinfo"};

class DesktopRegistry final : public Registry {
public:
    std::optional<RegistryValue> read(RegistryRoot, const std::string& keyPath,
                                      const std::string& valueName, std::size_t capacity) override {
        if (keyPath != kSystemInformationKey || valueName != kSystemInformationValue)
            return std::nullopt;
        for (const char* name : kSystemInformationPrograms) {
            if (const auto program = findProgram(name)) {
                RegistryValue value{kRegistryText, program->string() + '\0'};
                if (value.bytes.size() > capacity)
                    return std::nullopt;
                return value;
            }
        }
        return std::nullopt;
    }
};

} // namespace

std::shared_ptr<Registry> desktopRegistry() {
    return std::make_shared<DesktopRegistry>();
}

} // namespace tessarind::platform
