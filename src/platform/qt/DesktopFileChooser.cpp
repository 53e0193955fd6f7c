#include "platform/qt/DesktopFileChooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tessarind::platform {

namespace {

class DesktopFileChooser final : public FileChooser {
public:
    explicit DesktopFileChooser(QWidget& parent) : parent_(&parent) {}

    std::optional<std::filesystem::path> choose(const FileRequest& request) override {
        // A window that is gone has no dialog to show.
        if (parent_.isNull())
            return std::nullopt;
        // It opens in the user's home, never in the working folder: that is the program
        // folder, where a plain-text export would lie beside the store and go wherever the
        // folder is copied or backed up.
        QFileDialog dialog(parent_.data(), QString::fromStdString(request.caption),
                           QDir::homePath(), QString::fromStdString(request.filter));
        const bool saving = request.purpose == FileRequest::Purpose::Save;
        dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!request.defaultSuffix.empty())
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // The name as the file system spells it, whatever the locale.
        return std::filesystem::path(
            QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
    }

private:
    QPointer<QWidget> parent_;
};

} // namespace

std::shared_ptr<FileChooser> desktopFileChooser(QWidget& parent) {
    return std::make_shared<DesktopFileChooser>(parent);
}

} // namespace tessarind::platform
