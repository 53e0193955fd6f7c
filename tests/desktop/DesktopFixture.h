#pragma once

#include "mainwin/MainWindow.h"
#include "platform/DdeClient.h"
#include "platform/ProgramStarter.h"
#include "platform/Registry.h"
#include "platform/ShellOpen.h"
#include "support/MainTestSupport.h"
#include "support/TestProgramFolder.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

namespace tessarind::testing {

// A logged-in main window over a store in a program folder named `folderName` (inside a
// temporary folder), with every desktop service a recording fake the test can inspect.
struct DesktopFixture {
    explicit DesktopFixture(const std::string& folderName = "Tessarind",
                            std::shared_ptr<platform::DdeClient> programManagerService = nullptr)
        : folderPath(std::filesystem::path(root.path().toStdString()) / folderName),
          programManager(
              std::make_shared<platform::RecordingDdeClient>(std::move(programManagerService))) {
        std::filesystem::create_directories(folderPath);
        folder = std::make_unique<TestProgramFolder>(folderPath);
        folder->writeStore("[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN1=Bank\n");
        mainwin::MainServices services = testServices(messages, shell);
        services.programs = programs;
        services.help = platform::desktopHelpViewer(programs);
        services.registry = registry;
        services.programManager = programManager;
        main = std::make_unique<mainwin::Main>(folderPath, std::move(services));
    }

    // Starts the program and logs in; false when the main window did not come up.
    bool start() {
        main->Form_Load();
        return logIn(*main, QStringLiteral("pw")) && QTest::qWaitForWindowExposed(main.get());
    }

    QTemporaryDir root;
    std::filesystem::path folderPath;
    std::unique_ptr<TestProgramFolder> folder;
    std::shared_ptr<RecordedMessages> messages = std::make_shared<RecordedMessages>();
    std::shared_ptr<platform::RecordingShellOpener> shell =
        std::make_shared<platform::RecordingShellOpener>();
    std::shared_ptr<platform::RecordingProgramStarter> programs =
        std::make_shared<platform::RecordingProgramStarter>();
    std::shared_ptr<platform::MemoryRegistry> registry =
        std::make_shared<platform::MemoryRegistry>();
    std::shared_ptr<platform::RecordingDdeClient> programManager;
    std::unique_ptr<mainwin::Main> main;
};

} // namespace tessarind::testing
