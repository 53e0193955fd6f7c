#pragma once

#include "platform/SyncFolders.h"

#include <filesystem>
#include <vector>

class QWidget;

namespace tessarind::forms {
class MessageService;
}

namespace tessarind::records {
class Session;
}

namespace tessarind::mainwin {

// Whether start-up may have to warn about a sync tool before the working copy is written
// (the store's options not yet read): while it may, the store opened ahead must not write it.
bool syncWarningMayBeDue(const std::filesystem::path& programFolder);

// The warning before the plain text leaves the machine: at start-up, before the store is
// opened, for each sync tool that keeps the program folder and is not told to leave its plain
// and temporary files alone. Syncthing is offered the lines that tell it so; for a tool
// without such a list the user may end the program, or go on, which the store remembers.
class SyncWarning {
public:
    SyncWarning(std::filesystem::path programFolder, forms::MessageService& messages);

    // Warns before the open; false when the user chose to end the program. Changes no file
    // of the store's set.
    bool warnBeforeOpen(QWidget* parent);
    // Once the user is logged in: the store remembers each tool the user went on with.
    void rememberChoices(QWidget* parent, records::Session& session);

private:
    std::filesystem::path folder_;
    forms::MessageService& messages_;
    std::vector<platform::SyncTool> wentOnWith_;
};

} // namespace tessarind::mainwin
