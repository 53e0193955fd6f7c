/*
 * Builds the texts that Export and Import show; nothing here opens a dialog or keeps state between
 * calls. Each function returns a finished message for the caller to tell or ask. The import
 * messages do the most work: importRefused() turns a plan's problem into one sentence, and
 * importSummary() adds a paragraph for each kind of change, with its line numbers folded into
 * ranges by lineList(). Text taken from the CSV file or the store goes through forms::fromStored
 * first.
 */
#include "mainwin/CsvMessages.h"

#include "csv/CsvColumns.h"
#include "forms/StoredText.h"
#include "records/Categories.h"

#include <QStringList>

namespace tessarind::mainwin {

namespace {

const QString kExportTitle = QStringLiteral("Export");
const QString kImportTitle = QStringLiteral("Import");

// `category` is an index into records::categories() and is not checked here, so counts and columns
// handed to this file must use that same order.
QString groupOf(std::size_t category) {
    return forms::fromStored(csv::groupName(records::categories()[category]));
}

QString faultText(csv::RowFault fault) {
    switch (fault) {
    case csv::RowFault::UnclosedQuote:
        return QStringLiteral("has a quoted field that is never closed");
    case csv::RowFault::MisplacedQuote:
        return QStringLiteral("has a quotation mark where a field cannot have one");
    case csv::RowFault::TooFewFields:
        return QStringLiteral("has fewer fields than the header row");
    case csv::RowFault::TooManyFields:
        return QStringLiteral("has more fields than the header row");
    }
    return {};
}

// The header's names as the message shows them. A file without a header row has its first
// record there, password and all: each name is cut short and only the first few are shown,
// so that the message names the columns without spelling out a whole record.
constexpr int kMostColumnsShown = 12;
constexpr int kMostNameCharacters = 24;

QString shownName(const std::string& name) {
    const QString whole = forms::fromStored(name);
    QString cut;
    int characters = 0;
    // Counted in characters, never cutting a surrogate pair in two.
    for (qsizetype i = 0; i < whole.size(); ++characters) {
        // Tested only when another character follows: a name of 24 characters stays whole, one of
        // 25 becomes its first 24 and an ellipsis.
        if (characters == kMostNameCharacters)
            return cut + QChar(0x2026);
        // A high surrogate takes the next unit with it and the two count as one character. At the
        // very end of the name it is taken alone, so the index never runs past the text.
        const qsizetype length = whole.at(i).isHighSurrogate() && i + 1 < whole.size() ? 2 : 1;
        cut += QStringView(whole).mid(i, length);
        i += length;
    }
    return whole;
}

QString columnList(const std::vector<std::string>& names) {
    if (names.empty())
        return QStringLiteral("none");
    QStringList quoted;
    for (std::size_t i = 0; i < names.size() && i < std::size_t{kMostColumnsShown}; ++i)
        quoted.append(QLatin1Char('"') + shownName(names[i]) + QLatin1Char('"'));
    QString list = quoted.join(QStringLiteral(", "));
    // With 15 names, 12 are quoted and " and 3 more" follows.
    if (names.size() > std::size_t{kMostColumnsShown})
        list += QStringLiteral(" and %1 more").arg(names.size() - kMostColumnsShown);
    return list;
}

} // namespace

QString lineList(std::span<const int> lines, int most) {
    QStringList items;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t last = i;
        while (last + 1 < lines.size() && lines[last + 1] == lines[last] + 1)
            ++last;
        // Checked only once a further run has been found, so a list of exactly `most` items gets
        // no "more" at its end.
        if (static_cast<int>(items.size()) == most) {
            items.append(QStringLiteral("and %1 more").arg(lines.size() - i));
            break;
        }
        items.append(last == i ? QString::number(lines[i])
                               : QStringLiteral("%1-%2").arg(lines[i]).arg(lines[last]));
        i = last + 1;
    }
    return items.join(QStringLiteral(", "));
}

// Put as a question: exportRecords() asks for a file only after a yes.
forms::Message exportWarning() {
    return {kExportTitle,
            QStringLiteral("The exported file holds every password in plain text: anyone who "
                           "can read the file can read them all. Export all the same?"),
            QMessageBox::Warning,
            {},
            true};
}

forms::Message exported(int records, const QString& file) {
    // The file name is filled in last, so a "%1" or "%2" within it is not taken for a placeholder.
    const QString text =
        records == 1 ? QStringLiteral("1 record was exported to %1.").arg(file)
                     : QStringLiteral("%1 records were exported to %2.").arg(records).arg(file);
    return {kExportTitle, text, QMessageBox::Information};
}

forms::Message exportNotWritten(const QString& file) {
    return {kExportTitle,
            QStringLiteral("%1 could not be written. Nothing was exported.").arg(file),
            QMessageBox::Warning};
}

forms::Message exportNoRecords() {
    return {kExportTitle, QStringLiteral("The records could not be read. Nothing was exported."),
            QMessageBox::Warning};
}

forms::Message exportOverProgramFile(const QString& file) {
    return {kExportTitle,
            QStringLiteral("%1 is one of Tessarind's own files. Choose another name.").arg(file),
            QMessageBox::Warning};
}

forms::Message importNotRead(const QString& file) {
    return {kImportTitle, QStringLiteral("%1 could not be read. Nothing was imported.").arg(file),
            QMessageBox::Warning};
}

// Expects a plan whose problem is not None; with None the text would stay empty.
forms::Message importRefused(const csv::ImportPlan& plan, const QString& file) {
    QString text;
    switch (plan.problem) {
    case csv::ImportProblem::None:
        break;
    case csv::ImportProblem::Malformed:
        // The file name and the fault go in with one call. With separate calls, a file named
        // "a%3.csv" would have the fault's text put into its name.
        text = QStringLiteral("Line %1 of %2 %3. Nothing was imported.")
                   .arg(plan.line)
                   .arg(file, faultText(plan.fault));
        break;
    case csv::ImportProblem::UnknownColumns:
        // An empty list would read "Columns found: none", so this case says instead which columns
        // are looked for.
        if (plan.columnsFound.empty())
            text = QStringLiteral("The first line of %1 names no column that Tessarind knows (a "
                                  "title or name, a user name, a password, an address). Nothing "
                                  "was imported.")
                       .arg(file);
        else
            text = QStringLiteral("Tessarind does not know the columns of %1. Columns found: %2. "
                                  "Nothing was imported.")
                       .arg(file, columnList(plan.columnsFound));
        break;
    case csv::ImportProblem::TooManyRecords:
        text = QStringLiteral("A category would hold more than a million records. Nothing was "
                              "imported.");
        break;
    // importRecords() answers MalformedStore with its signal before it gets here; the case keeps
    // the switch complete.
    case csv::ImportProblem::MalformedStore:
    case csv::ImportProblem::NoRecords:
        text = QStringLiteral("The records could not be read. Nothing was imported.");
        break;
    case csv::ImportProblem::TooLarge:
        text = QStringLiteral("%1 is too large. Nothing was imported.").arg(file);
        break;
    }
    return {kImportTitle, text, QMessageBox::Warning};
}

forms::Message importSummary(const csv::ImportSummary& summary) {
    int total = 0;
    QStringList landed;
    // Categories that received nothing are listed as well, as "0 in" and the group's name.
    for (std::size_t category = 0; category < summary.added.size(); ++category) {
        total += summary.added[category];
        landed.append(
            QStringLiteral("%1 in %2").arg(summary.added[category]).arg(groupOf(category)));
    }
    QString text =
        total == 1
            ? QStringLiteral("1 record was imported: %1.").arg(landed.join(QStringLiteral(", ")))
            : QStringLiteral("%1 records were imported: %2.")
                  .arg(total)
                  .arg(landed.join(QStringLiteral(", ")));
    // A long list is cut short in the text; the details then list every line.
    QString details;
    // One shortened list is enough to set this, and the details then carry all the lists,
    // including those the text shows in full.
    bool cutShort = false;
    // Adds one paragraph to the text and one line to the details, or nothing when no line is
    // concerned. `what` is joined with + and not used as a pattern, so a percent sign in a
    // column's name does no harm here.
    const auto add = [&](const QString& what, const std::vector<int>& lines) {
        if (lines.empty())
            return;
        const QString shortList = lineList(lines);
        // There can be no more items than lines, so this limit never cuts. With 41 lines, none
        // next to another, the short list stops after 40 and ends in "and 1 more", while this one
        // names all 41.
        const QString fullList = lineList(lines, static_cast<int>(lines.size()));
        cutShort = cutShort || shortList != fullList;
        const QString lineWord =
            lines.size() == 1 ? QStringLiteral(": line ") : QStringLiteral(": lines ");
        text += QStringLiteral("\n\n") + what + lineWord + shortList + QLatin1Char('.');
        details += what + lineWord + fullList + QStringLiteral(".\n");
    };
    if (summary.readAsWindows1252)
        text += QStringLiteral("\n\nThe file is not UTF-8 text: it was read as Windows-1252.");
    add(QStringLiteral("Line breaks inside a field became blanks"), summary.lineBreakLines);
    add(QStringLiteral("Characters that cannot be stored (NUL, or bytes that are not UTF-8 "
                       "text) were removed or replaced"),
        summary.unstorableLines);
    add(QStringLiteral("Fields longer than 255 characters were cut at 255"), summary.cutLines);
    for (const csv::LeftOutColumn& column : summary.leftOut) {
        // Both values go in with one call, so a header name that contains "%2" appears as it
        // stands.
        add(QStringLiteral("\"%1\" has no place in %2 records and was left out")
                .arg(forms::fromStored(column.column), groupOf(column.category)),
            column.lines);
    }
    // Details are passed on only when a list was shortened; otherwise they would repeat what the
    // text already says.
    return {kImportTitle, text, QMessageBox::Information, cutShort ? details : QString()};
}

} // namespace tessarind::mainwin
