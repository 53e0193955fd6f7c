#include "desktop/GroupEntries.h"

#include <QCoreApplication>

#include <chrono>
#include <exception>
#include <string>
#include <vector>

namespace tessarind::desktop {

namespace {

using namespace std::chrono_literals;

// Opens a conversation, sends the commands in order, each waited for, and closes it. A
// command is sent only while the conversation stands; one that is refused does not stop
// the ones after it.
bool converse(platform::DdeClient& link, const std::vector<QString>& commands) {
    bool allDone = false;
    try {
        allDone = link.open("ProgMan|Progman");
        // Pending painting and the like; the user's input waits, so that no second command
        // can start in the middle of this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        link.setTimeout(10s);
        if (allDone) {
            for (const QString& command : commands)
                allDone = link.execute(command.toStdString()) && allDone;
        }
        link.setTimeout(5s);
        link.close();
    } catch (const std::exception&) {
        allDone = false;
    }
    return allDone;
}

} // namespace

bool MakeGroup(platform::DdeClient& link, const QString& groupName, const QString& groupFile) {
    return converse(link, {QStringLiteral("[CreateGroup(") + groupName + QLatin1Char(',') +
                           groupFile + QStringLiteral(")]")});
}

bool AddGroupItem(platform::DdeClient& link, const QString& groupName,
                  const QString& itemCommandLine, const QString& itemName) {
    return converse(link, {QStringLiteral("[ShowGroup(") + groupName + QStringLiteral(", 1)]"),
                           QStringLiteral("[AddItem(\"") + itemCommandLine + QStringLiteral("\",") +
                               itemName + QStringLiteral(")]")});
}

bool MGroup_Click(ProgramGroupFields fields, platform::DdeClient& Label4,
                  const std::filesystem::path& programFolder) {
    const QString folder = QString::fromStdString(programFolder.string());
    fields.GrName = QStringLiteral("Marrowind Software");
    fields.GPath = QStringLiteral("marrowind.grp");
    bool allDone = MakeGroup(Label4, fields.GrName, fields.GPath);
    fields.ItNa = QStringLiteral("Tessarind");
    fields.ItPa = folder + QLatin1Char('/') + QStringLiteral("Tessarind");
    allDone = AddGroupItem(Label4, fields.GrName, fields.ItPa, fields.ItNa) && allDone;
    fields.ItNa = QStringLiteral("Tessarind Help");
    fields.ItPa = folder + QLatin1Char('/') + QStringLiteral("Tessarind.html");
    allDone = AddGroupItem(Label4, fields.GrName, fields.ItPa, fields.ItNa) && allDone;
    return allDone;
}

forms::Message programGroupFailure() {
    return {QStringLiteral("Tessarind"),
            QStringLiteral("The program group could not be put into the desktop's menu."),
            QMessageBox::Warning};
}

} // namespace tessarind::desktop
