#pragma once

namespace tessarind::desktop {

// Names the program to the desktop before its first window: the window class "Tessarind"
// (X11's WM_CLASS, which the installed entry's StartupWMClass names) and the entry's id
// (Wayland's app id), so that a dock ties the running window to the installed entry.
void nameProgramToTheDesktop();

} // namespace tessarind::desktop
