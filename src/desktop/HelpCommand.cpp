/*
 * Starts a viewer on the help document and falls back on a message box: a false return from show()
 * and a std::exception both lead to helpFailure().
 */
#include "desktop/HelpCommand.h"

#include <exception>

namespace tessarind::desktop {

std::string helpDocumentPath(const std::filesystem::path& programFolder) {
    // The folder as it is, blanks and all: the viewer gets it as one argument.
    return programFolder.string() + "/" + "Tessarind.html";
}

forms::Message helpFailure() {
    return {QStringLiteral("Error"),
            QStringLiteral("Please make sure the file winhelp.exe is present in your Windows "
                           "directory and that path=c:\\windows exists in your autoexec.bat file"),
            QMessageBox::Warning};
}

void Help_Click(platform::HelpViewer& viewer, forms::MessageService& messages, QWidget* owner,
                const std::filesystem::path& programFolder) {
    bool started = false;
    // The path is built inside the try as well, so an exception from that step also ends in the
    // message.
    try {
        started = viewer.show(helpDocumentPath(programFolder));
    } catch (const std::exception&) {
        started = false;
    }
    // Outside the try: an exception from the message service goes on to the caller.
    if (!started)
        messages.tell(owner, helpFailure());
}

} // namespace tessarind::desktop
