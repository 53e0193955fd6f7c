#pragma once

#include "platform/ProgramStarter.h"

#include <filesystem>
#include <memory>

namespace tessarind::platform {

// Shows a help document in the desktop's viewer for it, as a program of its own that is
// not waited for.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // False when no viewer could be started.
    virtual bool show(const std::filesystem::path& document) = 0;
};

// The desktop's viewer: the default handler of the document's type, started through
// `programs` as "xdg-open" with the document's path as its one argument, minimised.
std::shared_ptr<HelpViewer>
desktopHelpViewer(std::shared_ptr<ProgramStarter> programs = desktopProgramStarter());

} // namespace tessarind::platform
