#pragma once

#include "forms/MessageService.h"

#include <QString>

namespace tessarind::mainwin {

// Asked at start-up when Syncthing would send the plain working copy to other devices:
// whether to add the lines that keep it here at the top of `ignoreFile`.
forms::Message syncthingWouldSendPlainText(const QString& ignoreFile);
// Said when those lines could not be written: where they belong, and the lines themselves.
forms::Message ignoreLinesNotWritten(const QString& ignoreFile, const QString& lines);
// Asked at start-up when a sync tool without a list of files to leave alone (`tool`) would
// upload the plain working copy: whether to end the program. `exclusion` says how that tool
// can be told to leave the files alone, where it can.
forms::Message syncToolWouldUploadPlainText(const QString& tool, const QString& exclusion);

} // namespace tessarind::mainwin
