#include "support/MainTestSupport.h"

#include "identity/Identify.h"
#include "identity/NwUser.h"

#include <QLineEdit>

namespace tessarind::testing {

mainwin::MainServices testServices(std::shared_ptr<RecordedMessages> messages,
                                   std::shared_ptr<platform::RecordingShellOpener> shell) {
    return {.messages = std::move(messages), .shell = std::move(shell)};
}

bool logIn(const mainwin::Main& main, const QString& password) {
    auto* form = openForm<identity::Identify>(main);
    auto* typed = child<QLineEdit>(form, "PWord");
    auto* ok = child<QPushButton>(form, "cmdOK");
    if (typed == nullptr || ok == nullptr)
        return false;
    QTest::keyClicks(typed, password);
    if (!ok->isEnabled())
        return false;
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

bool createUser(const mainwin::Main& main, const QString& name, const QString& password) {
    auto* form = openForm<identity::NwUser>(main);
    auto* nameEdit = child<QLineEdit>(form, "UName");
    auto* passwordEdit = child<QLineEdit>(form, "PWord");
    auto* confirmEdit = child<QLineEdit>(form, "ConPass");
    auto* ok = child<QPushButton>(form, "cmdOK");
    if (nameEdit == nullptr || passwordEdit == nullptr || confirmEdit == nullptr || ok == nullptr)
        return false;
    QTest::keyClicks(nameEdit, name);
    QTest::keyClicks(passwordEdit, password);
    QTest::keyClicks(confirmEdit, password);
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

} // namespace tessarind::testing
