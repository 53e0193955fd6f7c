#pragma once

#include "platform/DdeClient.h"

#include <filesystem>
#include <memory>

namespace tessarind::platform {

// The user's folders of the freedesktop base-directory rules.
struct XdgFolders {
    std::filesystem::path dataHome;   // applications/, desktop-directories/
    std::filesystem::path configHome; // menus/applications-merged/
};

// $XDG_DATA_HOME and $XDG_CONFIG_HOME, or their defaults under the user's home folder.
XdgFolders userXdgFolders();

// The program manager's service on a freedesktop desktop: a client whose conversations on
// "ProgMan|Progman" carry out the group commands in the application menu.
//   [CreateGroup(name,file)]  a submenu `name` (a menu file and a directory entry)
//   [ShowGroup(name, n)]      makes the existing submenu `name` the one items go to
//   [AddItem(command,name)]   an entry `name` in that submenu; an executable file runs,
//                             any other file opens with the desktop's handler for it
// The files are named after the group and item names, so a command sent again rewrites the
// same files instead of adding a second copy. A command whose files cannot be written, or
// that does not parse, is refused.
std::shared_ptr<DdeClient> freedesktopProgramManager(XdgFolders folders = userXdgFolders());

} // namespace tessarind::platform
