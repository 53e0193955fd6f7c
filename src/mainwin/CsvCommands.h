#pragma once

#include "forms/MessageService.h"
#include "platform/FileChooser.h"

#include <QObject>

class QWidget;

namespace tessarind::records {
class Session;
}

namespace tessarind::mainwin {

// File, Export and Import: every record out to a CSV file, and the records of a CSV file in,
// through the desktop's file dialog. The window they belong to is the parent of every
// dialog and message.
class CsvCommands : public QObject {
    Q_OBJECT
public:
    CsvCommands(records::Session& session, forms::MessageService& messages,
                platform::FileChooser& files, QWidget& window);

    // Warns that the file holds every password in plain text, asks where to write it and
    // writes it; says how many records went out.
    void exportRecords();
    // Asks for a file and adds its records in one save; says what landed where, and what
    // was changed or left out on the way, by line.
    void importRecords();

signals:
    // An import saved records: the grids show them once refilled.
    void recordsImported();
    // A record count in the working copy is not a count.
    void malformedStore();

private:
    records::Session& session_;
    forms::MessageService& messages_;
    platform::FileChooser& files_;
    QWidget& window_;
};

} // namespace tessarind::mainwin
