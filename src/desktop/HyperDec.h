#pragma once

#include "platform/ShellOpen.h"

#include <QString>

class QWidget;

namespace tessarind::desktop {

// The one way the program hands a target to the desktop's shell: on behalf of the window
// that owns the link or menu, operation "open", parameters and directory "1", show
// command 1. What the shell makes of it is not examined.
void shellOpen(platform::ShellOpener& shell, QWidget* owner, const QString& target);

// "mailto:", the display name, "<", the address, ">".
QString mailTarget(const QString& displayName, const QString& address);

// The author's display name: the maker's company, a slash, a blank and the author's name.
QString authorDisplayName();

// The maker's web address as the About box shows it, and as the shell gets it: without its
// scheme prefix, beginning with the host name.
QString makerWebAddress();
QString makerSiteTarget();

} // namespace tessarind::desktop
