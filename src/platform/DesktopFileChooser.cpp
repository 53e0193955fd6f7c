/*
 * Asks the user for one file through a modal Qt dialog and returns its path, or nothing when the
 * dialog is cancelled. Callers get the implementation only through the FileChooser interface, from
 * the factory at the end.
 */
#include "platform/FileChooser.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QString>

namespace tessarind::platform {

namespace {

class DesktopFileChooser final : public FileChooser {
public:
    std::optional<std::filesystem::path> choose(const FileRequest& request) override {
        // Parented to the active window so that the dialog stays in front of it; with no active
        // window the parent is null and the dialog stands alone.
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.caption),
                           QString(), QString::fromStdString(request.filter));
        const bool saving = request.purpose == FileRequest::Purpose::Save;
        dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving must accept a name that does not exist yet, whereas opening insists on an
        // existing file.
        dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!request.defaultSuffix.empty())
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // The name as the file system spells it, whatever the locale.
        return std::filesystem::path(
            QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
    }
};

} // namespace

std::shared_ptr<FileChooser> desktopFileChooser() {
    return std::make_shared<DesktopFileChooser>();
}

} // namespace tessarind::platform
