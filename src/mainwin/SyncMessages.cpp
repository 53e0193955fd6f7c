/*
 * Builds the texts of the start-up sync warnings as finished message values and shows nothing
 * itself; the caller decides whether to ask or to tell. Both questions open with the same passage
 * on the files at risk and then add what applies to the tool concerned.
 */
#include "mainwin/SyncMessages.h"

namespace tessarind::mainwin {

namespace {

// What leaves the machine, said the same way for every tool.
QString plainTextAtRisk(const QString& tool, const QString& where) {
    return QStringLiteral("This folder is synced by %1. While Tessarind runs, your records lie in "
                          "plain text in Tessarind.tmp, and %1 would send it %2, together with "
                          "Tessarind.tmp.new, Tessarind.ini.new and the encryptor (Varnox.exe, "
                          "Tessarind.dat).")
        .arg(tool, where);
}

} // namespace

forms::Message syncthingWouldSendPlainText(const QString& ignoreFile) {
    // `.arg` binds to the second literal before the `+` joins the parts, so its %1 is the ignore
    // file's path and the finished first part is not scanned for markers again.
    return {QStringLiteral("Tessarind"),
            plainTextAtRisk(QStringLiteral("Syncthing"), QStringLiteral("to your other devices")) +
                QStringLiteral(" Copies that already left stay in their file versions.\n\n"
                               "Add lines at the top of %1 that keep these files on this "
                               "machine?")
                    .arg(ignoreFile),
            QMessageBox::Warning};
}

forms::Message ignoreLinesNotWritten(const QString& ignoreFile, const QString& lines) {
    // Both values go in through one call: a path that itself holds "%2" keeps it, where chained
    // calls would put the lines there.
    return {
        QStringLiteral("Tessarind"),
        QStringLiteral("Tessarind could not write %1. Add these lines at its top yourself:\n\n%2")
            .arg(ignoreFile, lines),
        QMessageBox::Warning};
}

forms::Message syncToolWouldUploadPlainText(const QString& tool, const QString& exclusion) {
    QString text =
        plainTextAtRisk(tool, QStringLiteral("to its server and your other machines")) +
        QStringLiteral(" Copies already uploaded stay in the server's file history.\n\n");
    if (!exclusion.isEmpty())
        text += exclusion + QLatin1Char(' ');
    // The name fills this literal only; `exclusion` was appended before and stays as it came.
    text += QStringLiteral("Otherwise the folder should not be synced while Tessarind runs: move "
                           "the program folder out of it, or pause %1 first.\n\n"
                           "End Tessarind now? (No goes on, and Tessarind does not ask again "
                           "for %1.)")
                .arg(tool);
    return {QStringLiteral("Tessarind"), text, QMessageBox::Warning};
}

} // namespace tessarind::mainwin
