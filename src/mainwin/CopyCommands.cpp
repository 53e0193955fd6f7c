#include "mainwin/CopyCommands.h"

#include "clipboard/SecretClipboard.h"
#include "mainwin/ClipboardNotice.h"
#include "records/Options.h"
#include "records/Session.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

#include <utility>

namespace tessarind::mainwin {

CopyCommands::CopyCommands(records::Session& session, clipboard::SecretClipboard& clipboard,
                           RecordChooser chosen, QMainWindow& window)
    : QObject(&window), session_(session), clipboard_(clipboard), chosen_(std::move(chosen)) {
    copyAddress_ = new QAction(QStringLiteral("Copy &address"), &window);
    copyAddress_->setObjectName(QStringLiteral("CopyAddress"));
    connect(copyAddress_, &QAction::triggered, this, [this] { copyField(CopiedField::Address); });

    notice_ = new ClipboardNotice(window.menuBar());
    window.menuBar()->setCornerWidget(notice_, Qt::TopRightCorner);
    connect(&clipboard_, &clipboard::SecretClipboard::countdown, notice_,
            &ClipboardNotice::showSecondsLeft);
}

void CopyCommands::copyField(CopiedField field) {
    if (const std::optional<ChosenRecord> chosen = chosen_())
        copyValue(storedFieldValue(session_, *chosen->category, field, chosen->record));
}

void CopyCommands::copyColumn(int column) {
    if (const std::optional<ChosenRecord> chosen = chosen_())
        copyValue(storedColumnValue(session_, *chosen->category, column, chosen->record));
}

void CopyCommands::copyValue(const std::optional<std::string>& value) {
    if (!value)
        return;
    if (value->empty()) {
        // Pasted where the user meant this field, our last copy (another record's password,
        // say) would be a leak: it goes, and whatever the user copied elsewhere stays.
        clipboard_.clearIfOurs();
        notice_->showEmptyField();
        return;
    }
    // The clearing time as set now: a changed option applies to the next copy.
    clipboard_.copy(QString::fromStdString(*value),
                    records::readOptions(session_.profile()).clipboardSeconds);
}

} // namespace tessarind::mainwin
