#pragma once

#include "forms/MessageService.h"
#include "platform/ProgramStarter.h"
#include "platform/Registry.h"
#include "platform/ShellOpen.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace tessarind::desktop {

class LinkLabel;

// What the About box reaches on the desktop.
struct AboutServices {
    platform::ShellOpener& shell;
    platform::ProgramStarter& programs;
    platform::Registry& registry;
    forms::MessageService& messages;
};

// The About box: the product, its version and its makers, their mail and web links, the
// system-information program and the credits form. Its close box does what "&Close" does;
// Escape does nothing.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(AboutServices services, QWidget* parent);

    void OK_Click();
    void BTest_Click();
    // Starts the system-information program, or says that it is unavailable.
    void StartSysInfo();

    // Does nothing: the About box closes only through "&Close" and its close box.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LinkLabel* addLink(const char* name, const QString& caption, const QString& target, int top);
    // Reads a value of the system's settings into `text`; false (and `text` empty) when it
    // is missing. A value that is neither text nor a number counts as read and leaves
    // `text` as it was.
    bool GetKeyValue(platform::RegistryRoot root, const std::string& keyPath,
                     const std::string& valueName, std::string& text);

    AboutServices services_;
    QPushButton* OK_ = nullptr;
    QPushButton* BTest_ = nullptr;
    QPushButton* SysInfo_ = nullptr;
};

} // namespace tessarind::desktop
