/*
 * Drives the main window's login and first-run forms as a user would, collects the messages shown
 * and builds store text for tests. logIn and createUser find the open form by type and its
 * controls by name, and return false before any key is typed if one is not found.
 */
#include "MainTestSupport.h"

#include "identity/Identify.h"
#include "identity/NwUser.h"
#include "records/Categories.h"

#include <QLineEdit>

namespace tessarind::testing {

// The lambda holds its own share of the list, so the sink stays usable even after this recorder is
// gone.
mainwin::MessageSink RecordedMessages::sink() {
    return [messages = messages_](QWidget*, const mainwin::Message& message) {
        messages->append(message);
    };
}

QStringList RecordedMessages::texts() const {
    QStringList result;
    for (const mainwin::Message& message : *messages_)
        result.append(message.text);
    return result;
}

QAction* menuAction(const mainwin::Main& main, const char* name) {
    return child<QAction>(&main, name);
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
    // True means that OK was clicked, not that the form accepted the input.
    return true;
}

// Each field's value repeats its key, as in SN1=SN1, so a test can tell from a value where it
// belongs. The code must name an existing category.
std::string recordSection(const char* code, int count) {
    const records::CategoryDescription* category = records::categoryByCode(code);
    std::string text = "[" + std::string(category->section) + "]\n";
    text += "Number=" + std::to_string(count) + "\n";
    for (int n = 1; n <= count; ++n) {
        for (const records::FieldDescription& field : category->fields) {
            const std::string key = records::recordKey(field.prefix, n);
            text += key + "=" + key + "\n";
        }
    }
    return text;
}

} // namespace tessarind::testing
