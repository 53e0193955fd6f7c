/*
 * Finds a program on disk, launches it with its argument vector and keeps a handle to the child.
 * The lookup comes first, so a name that matches no executable file fails before anything is
 * launched. The handles collect in one list, which each later start prunes and the destructor
 * detaches.
 */
#include "platform/ProgramStarter.h"

#include "platform/ProcessLauncher.h"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarind::platform {

namespace {

// `stat` follows links, so a link to a program passes. The regular-file test is needed because
// folders usually carry the execute bit too.
bool isExecutableFile(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(file.c_str(), X_OK) == 0;
}

class DesktopProgramStarter final : public ProgramStarter {
public:
    DesktopProgramStarter() = default;
    DesktopProgramStarter(const DesktopProgramStarter&) = delete;
    DesktopProgramStarter& operator=(const DesktopProgramStarter&) = delete;
    // A started program may outlive this one: nothing waits for it at the end.
    ~DesktopProgramStarter() override {
        for (ChildProcess& child : running_)
            child.detach();
    }

    bool start(const ProgramStart& request) override {
        // Pruned before the lookup, so even a request that then fails clears out the children that
        // have ended.
        std::erase_if(running_, [](ChildProcess& child) { return child.hasEnded(); });
        const std::optional<std::filesystem::path> program = findProgram(request.program);
        if (!program)
            return false;
        ChildProcess child = startProgram(*program, request.arguments);
        if (!child.isRunning())
            return false;
        running_.push_back(std::move(child));
        return true;
    }

private:
    std::vector<ChildProcess> running_;
};

} // namespace

std::optional<std::filesystem::path> findProgram(const std::string& program) {
    if (program.empty())
        return std::nullopt;
    // A name such as "./tool" is taken relative to the current folder and never falls back to
    // PATH.
    if (program.find('/') != std::string::npos) {
        if (isExecutableFile(program))
            return std::filesystem::path(program);
        return std::nullopt;
    }
    const char* searchPath = std::getenv("PATH");
    std::string_view folders = searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = folders.find(':');
        // Without a colon `substr` takes all that is left: "/usr/bin:/bin" gives "/usr/bin", then
        // "/bin", after which the search ends.
        const std::string_view folder = folders.substr(0, colon);
        // An empty entry means the current folder; a program started from a menu has none
        // that it chose, so it is skipped.
        if (!folder.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / program;
            if (isExecutableFile(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        folders.remove_prefix(colon + 1);
    }
}

std::shared_ptr<ProgramStarter> desktopProgramStarter() {
    return std::make_shared<DesktopProgramStarter>();
}

} // namespace tessarind::platform
