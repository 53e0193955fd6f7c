#pragma once

#include "forms/MessageService.h"
#include "platform/HelpViewer.h"

#include <filesystem>
#include <string>

class QWidget;

namespace tessarind::desktop {

// The help document: the program folder, '/', "Tessarind.html".
std::string helpDocumentPath(const std::filesystem::path& programFolder);

// What the user is told when no help viewer could be started.
forms::Message helpFailure();

// The Help menu item: starts the help viewer on the help document and returns at once;
// when no viewer can be started, the help failure message.
void Help_Click(platform::HelpViewer& viewer, forms::MessageService& messages, QWidget* owner,
                const std::filesystem::path& programFolder);

} // namespace tessarind::desktop
