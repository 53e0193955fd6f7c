#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessarind::platform {

// How a started program's window is meant to appear. The Linux desktop leaves that to the
// program itself; the value travels along so that every start says what it wants.
enum class WindowStyle {
    NormalActivated = 1,
    MinimisedActivated = 2,
};

// A program to start: found by the system's usual program search when it names no folder,
// given its arguments as a vector (never through a shell).
struct ProgramStart {
    std::string program;
    std::vector<std::string> arguments;
    WindowStyle windowStyle = WindowStyle::NormalActivated;
    bool operator==(const ProgramStart&) const = default;
};

// Starts other programs without waiting for them.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // True when the program was started; it then runs on by itself.
    virtual bool start(const ProgramStart& request) = 0;
};

// The real starter: programs that end are reaped at the next start, none is waited for.
std::shared_ptr<ProgramStarter> desktopProgramStarter();

// The program as the search finds it: a name with a '/' as it is, any other name looked up in
// the folders of PATH (an executable regular file). Nothing for an empty name or none found.
std::optional<std::filesystem::path> findProgram(const std::string& program);

// Starts nothing and keeps every request; a start succeeds for the programs in `installed`.
class RecordingProgramStarter final : public ProgramStarter {
public:
    bool start(const ProgramStart& request) override {
        requests.push_back(request);
        return installed.contains(request.program);
    }
    std::set<std::string> installed;
    std::vector<ProgramStart> requests;
};

} // namespace tessarind::platform
