/*
 * Finds the sync tools that concern the program folder, asks the user about each before the store
 * is opened, and later writes the accepted ones into the store. The choices wait in memory between
 * the two steps, because saving needs a session. So the warning must run first, and the same
 * object must live on until the choices are remembered.
 */
#include "mainwin/SyncStartUp.h"

#include "forms/MessageService.h"
#include "mainwin/SyncMessages.h"
#include "records/ProfileAccess.h"
#include "records/Session.h"
#include "store/StoreFiles.h"
#include "sync/LocalFiles.h"
#include "sync/StoredOption.h"
#include "sync/SyncConcerns.h"

#include <QStringList>

#include <string>
#include <utility>

namespace tessarind::mainwin {

namespace {

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// How a tool without an ignore list in the folder can still be told to leave files alone.
QString exclusionOf(platform::SyncTool tool) {
    if (tool == platform::SyncTool::Nextcloud)
        return QStringLiteral("Add Tessarind.tmp, Tessarind.tmp.new, Tessarind.ini.new, "
                              "Varnox.exe and Tessarind.dat to the sync client's ignored files "
                              "(in its settings) and answer No.");
    return {};
}

} // namespace

bool syncWarningMayBeDue(const std::filesystem::path& programFolder) {
    // No accepted tools are passed here, so this can be true although the stored choices later
    // leave nothing to ask.
    return !sync::syncConcerns(programFolder, {}).empty();
}

SyncWarning::SyncWarning(std::filesystem::path programFolder, forms::MessageService& messages)
    : folder_(std::move(programFolder)), messages_(messages) {}

bool SyncWarning::warnBeforeOpen(QWidget* parent) {
    // The folder is looked at first: the store is read only where a tool was found.
    if (!syncWarningMayBeDue(folder_))
        return true;
    const std::string accepted = sync::storedSyncWarningAccepted(store::StoreFiles(folder_).store);
    for (const sync::SyncConcern& concern : sync::syncConcerns(folder_, accepted)) {
        if (concern.tool == platform::SyncTool::Syncthing) {
            const QString ignoreFile = pathText(concern.ignoreFile);
            // The lines are added only after a yes, and the second message appears only when
            // adding them failed. Neither answer ends the program or is kept in `wentOnWith_`.
            if (messages_.ask(parent, syncthingWouldSendPlainText(ignoreFile)) &&
                !sync::addLocalFileLines(concern)) {
                QStringList lines;
                for (const std::string& line : sync::localFileLines(concern.folderWithinRoot))
                    lines.append(QString::fromStdString(line));
                messages_.tell(parent,
                               ignoreLinesNotWritten(ignoreFile, lines.join(QLatin1Char('\n'))));
            }
            continue;
        }
        const QString tool = QString::fromStdString(sync::toolName(concern.tool));
        // Yes ends the loop at once: later concerns are not asked about, and tools already gone on
        // with are not saved.
        if (messages_.ask(parent, syncToolWouldUploadPlainText(tool, exclusionOf(concern.tool))))
            return false;
        wentOnWith_.push_back(concern.tool);
    }
    return true;
}

void SyncWarning::rememberChoices(QWidget* parent, records::Session& session) {
    if (wentOnWith_.empty())
        return;
    // Starts from the stored value, so that the new tools are added to it; the inner block ends
    // the read batch before the save.
    std::string accepted;
    {
        const auto batch = session.profile().readBatch();
        accepted = session.profile().ReadProfileValue("Options", sync::kSyncWarningAcceptedKey, "");
    }
    for (const platform::SyncTool tool : wentOnWith_)
        accepted = sync::withAcceptedTool(accepted, tool);
    // Cleared before the save, so a second call does nothing, even when this save fails.
    wentOnWith_.clear();
    const platform::IniEntry entry{"Options", sync::kSyncWarningAcceptedKey, accepted};
    if (!session.save({&entry, 1}))
        messages_.tell(parent, forms::saveFailure());
}

} // namespace tessarind::mainwin
