#pragma once

#include "forms/MessageService.h"
#include "platform/DdeClient.h"

#include <QString>

#include <filesystem>

namespace tessarind::desktop {

// The conversations with the desktop's program manager. Each routine opens its own
// conversation on "ProgMan|Progman" and closes it before it returns. They return whether
// the service answered and acknowledged every command, so that the menu command can say
// when the group could not be made.

// One conversation: "[CreateGroup(<group name>,<group file>)]".
bool MakeGroup(platform::DdeClient& link, const QString& groupName, const QString& groupFile);

// One conversation: "[ShowGroup(<group name>, 1)]", then
// "[AddItem("<command line>",<item name>)]", the command line between quotation marks so
// that every character of the folder's path stays part of it.
bool AddGroupItem(platform::DdeClient& link, const QString& groupName,
                  const QString& itemCommandLine, const QString& itemName);

// The main window's named state that the program group command fills in.
struct ProgramGroupFields {
    QString& GrName;
    QString& GPath;
    QString& ItPa;
    QString& ItNa;
};

// The menu item "&Make program group and items": the group "Marrowind Software", then the
// items "Tessarind" (the program) and "Tessarind Help" (the help document), three
// conversations in all. Every use sends the same commands again. False when any of them
// was not carried out.
bool MGroup_Click(ProgramGroupFields fields, platform::DdeClient& Label4,
                  const std::filesystem::path& programFolder);

// What the user is told when the group or its items could not be made.
forms::Message programGroupFailure();

} // namespace tessarind::desktop
