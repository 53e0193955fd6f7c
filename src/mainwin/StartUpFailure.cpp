/*
 * Starts from the general start-up failure message and tests the folder at the time of the call;
 * where files can be created, the message goes back unchanged.
 */
#include "mainwin/StartUpFailure.h"

#include "platform/FolderAccess.h"

namespace tessarind::mainwin {

forms::Message startUpFailureIn(const std::filesystem::path& programFolder) {
    forms::Message message = forms::startUpFailure();
    if (!platform::canCreateFilesIn(programFolder))
        message.detailLine = QStringLiteral("Tessarind cannot write in its folder %1.")
                                 .arg(QString::fromStdString(programFolder.string()));
    return message;
}

} // namespace tessarind::mainwin
