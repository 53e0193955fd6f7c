#pragma once

#include "support/TestProgramFolder.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace tessarind::testing {

// What a run of the command line gave back.
struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A temporary program folder with the built tessarind-cli in it, as installed, and the way to
// run it there as a child process without a controlling terminal (its own session), so that
// it can never ask the terminal the tests run in.
class CliFolder : public TestProgramFolder {
public:
    CliFolder() { std::filesystem::copy_file(TESSARIND_TEST_CLI, program()); }
    std::filesystem::path program() const { return file("tessarind-cli"); }

    std::unique_ptr<QProcess> start(const QStringList& arguments,
                                    const QByteArray& input = {}) const {
        auto process = std::make_unique<QProcess>();
        process->setChildProcessModifier([] { ::setsid(); });
        process->start(QString::fromStdString(program().string()), arguments);
        process->waitForStarted();
        process->write(input);
        process->closeWriteChannel();
        return process;
    }

    CliResult run(const QStringList& arguments, const QByteArray& input = {}) const {
        auto process = start(arguments, input);
        process->waitForFinished(30000);
        return {process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                process->readAllStandardOutput(), process->readAllStandardError()};
    }

    // Nothing but the program, the parked encryptor and the store.
    bool isAtRestBesideCli() const {
        QStringList names = entries();
        names.removeAll(QStringLiteral("tessarind-cli"));
        return names == QStringList{"Tessarind.dat", "Tessarind.ini"};
    }
};

} // namespace tessarind::testing
