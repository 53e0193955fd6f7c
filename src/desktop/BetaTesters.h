#pragma once

#include "forms/FixedDialog.h"
#include "platform/ShellOpen.h"

class QPushButton;

namespace tessarind::desktop {

// The credits form: a thank-you note and the three testers with their mail links. It is
// left only through "&Close".
class BetaTesters : public forms::FixedDialog {
    Q_OBJECT
public:
    BetaTesters(platform::ShellOpener& shell, QWidget* parent);

    void cmdClose_Click();

private:
    void addTester(const char* nameLabel, const char* linkLabel, const QString& name,
                   const QString& address, int top);

    platform::ShellOpener& shell_;
    QPushButton* cmdClose_ = nullptr;
};

} // namespace tessarind::desktop
