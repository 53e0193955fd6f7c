/*
 * Opens a help document by handing its path to xdg-open through the shared program starter; the
 * result tells whether that start succeeded, not whether a viewer then managed to display the
 * document.
 */
#include "platform/HelpViewer.h"

#include <utility>

namespace tessarind::platform {

namespace {

class DesktopHelpViewer final : public HelpViewer {
public:
    explicit DesktopHelpViewer(std::shared_ptr<ProgramStarter> programs)
        : programs_(std::move(programs)) {}

    bool show(const std::filesystem::path& document) override {
        return programs_->start({"xdg-open", {document.string()}, WindowStyle::MinimisedActivated});
    }

private:
    std::shared_ptr<ProgramStarter> programs_;
};

} // namespace

std::shared_ptr<HelpViewer> desktopHelpViewer(std::shared_ptr<ProgramStarter> programs) {
    return std::make_shared<DesktopHelpViewer>(std::move(programs));
}

} // namespace tessarind::platform
