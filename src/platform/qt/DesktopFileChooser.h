#pragma once

#include "platform/FileChooser.h"

#include <memory>

class QWidget;

namespace tessarind::platform {

// The desktop's file dialog, modal over `parent`: the window the dialog belongs to, so that
// whatever closes that window's dialogs (the lock among them) closes this one too.
std::shared_ptr<FileChooser> desktopFileChooser(QWidget& parent);

} // namespace tessarind::platform
