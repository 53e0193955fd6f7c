#pragma once

#include "csv/CsvImport.h"
#include "forms/MessageService.h"

#include <QString>

#include <span>

namespace tessarind::mainwin {

// What Export and Import tell and ask.
forms::Message exportWarning();
forms::Message exported(int records, const QString& file);
forms::Message exportNotWritten(const QString& file);
forms::Message exportOverProgramFile(const QString& file);
// The working copy was not there to export from.
forms::Message exportNoRecords();
forms::Message importNotRead(const QString& file);
// Why nothing of `file` was imported.
forms::Message importRefused(const csv::ImportPlan& plan, const QString& file);
// How many records landed in each category, then every row that lost or changed something on
// the way, by line.
forms::Message importSummary(const csv::ImportSummary& summary);

// "3, 5-9, 12": the lines in order, runs of neighbours as ranges; past `most` items the rest
// are counted ("and 7 more").
QString lineList(std::span<const int> lines, int most = 40);

} // namespace tessarind::mainwin
