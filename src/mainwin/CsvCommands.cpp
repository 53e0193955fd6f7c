#include "mainwin/CsvCommands.h"

#include "csv/CsvExport.h"
#include "csv/CsvImport.h"
#include "mainwin/CsvMessages.h"
#include "records/Session.h"

#include <QFile>
#include <QString>

#include <exception>
#include <new>

namespace tessarind::mainwin {

namespace {

constexpr const char* kCsvFilter = "CSV files (*.csv);;All files (*)";

QString shown(const std::filesystem::path& file) {
    return QFile::decodeName(QByteArray::fromStdString(file.string()));
}

} // namespace

CsvCommands::CsvCommands(records::Session& session, forms::MessageService& messages,
                         platform::FileChooser& files, QWidget& window)
    : QObject(&window), session_(session), messages_(messages), files_(files), window_(window) {}

void CsvCommands::exportRecords() {
    if (!messages_.ask(&window_, exportWarning()))
        return;
    const std::optional<std::filesystem::path> file =
        files_.choose({.purpose = platform::FileRequest::Purpose::Save,
                       .caption = "Export",
                       .filter = kCsvFilter,
                       .defaultSuffix = "csv"});
    // The records may have been locked away while the dialog was open: then nothing is
    // written and nothing said.
    if (!file || session_.isLocked())
        return;
    // What goes out is what the session holds, even if another program changed the
    // working copy meanwhile.
    session_.checkWorkingCopy();
    // Its notice may have waited for the user while a lock struck.
    if (session_.isLocked())
        return;
    csv::ExportResult result;
    try {
        result =
            csv::exportToFile(session_.profile(), session_.workingCopyPath().parent_path(), *file);
    } catch (const std::exception&) {
        // Out of memory: nothing was written.
        result.outcome = csv::ExportOutcome::WriteFailed;
    }
    switch (result.outcome) {
    case csv::ExportOutcome::Written:
        messages_.tell(&window_, exported(result.records, shown(*file)));
        break;
    case csv::ExportOutcome::WriteFailed:
        messages_.tell(&window_, exportNotWritten(shown(*file)));
        break;
    case csv::ExportOutcome::ProgramFile:
        messages_.tell(&window_, exportOverProgramFile(shown(*file)));
        break;
    case csv::ExportOutcome::MalformedStore:
        emit malformedStore();
        break;
    case csv::ExportOutcome::NoRecords:
        messages_.tell(&window_, exportNoRecords());
        break;
    }
}

void CsvCommands::importRecords() {
    const std::optional<std::filesystem::path> file =
        files_.choose({.purpose = platform::FileRequest::Purpose::Open,
                       .caption = "Import",
                       .filter = kCsvFilter,
                       .defaultSuffix = {}});
    if (!file || session_.isLocked())
        return;
    csv::ImportPlan plan;
    bool saved = true;
    try {
        const std::optional<std::string> text = csv::readImportFile(*file);
        if (!text) {
            messages_.tell(&window_, importNotRead(shown(*file)));
            return;
        }
        session_.checkWorkingCopy();
        // Its notice may have waited for the user while a lock struck.
        if (session_.isLocked())
            return;
        plan = csv::planImport(*text, session_.profile());
        // Every record of the file in one write and one commit: all of them are stored, or
        // none.
        if (plan.problem == csv::ImportProblem::None && !plan.writes.empty())
            saved = session_.save(plan.writes, plan.records);
    } catch (const std::bad_alloc&) {
        // The planning, or the save's new text, did not fit in memory.
        plan.problem = csv::ImportProblem::TooLarge;
    }
    if (plan.problem == csv::ImportProblem::MalformedStore) {
        emit malformedStore();
        return;
    }
    if (plan.problem != csv::ImportProblem::None) {
        messages_.tell(&window_, importRefused(plan, shown(*file)));
        return;
    }
    if (!saved) {
        messages_.tell(&window_, forms::saveFailure());
        return;
    }
    emit recordsImported();
    messages_.tell(&window_, importSummary(plan.summary));
}

} // namespace tessarind::mainwin
