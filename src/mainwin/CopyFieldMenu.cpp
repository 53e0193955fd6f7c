#include "mainwin/CopyFieldMenu.h"

#include "forms/StoredText.h"
#include "records/Categories.h"

#include <QAction>

namespace tessarind::mainwin {

CopyFieldMenu::CopyFieldMenu(QWidget* parent) : QMenu(QStringLiteral("Copy &field"), parent) {
    setObjectName(QStringLiteral("CopyFieldMenu"));
    menuAction()->setObjectName(QStringLiteral("CopyField"));
}

void CopyFieldMenu::listFieldsOf(const records::CategoryDescription& category, bool enabled) {
    if (listed_ != &category) {
        listed_ = &category;
        clear();
        for (int column = 0; column < category.columnCount(); ++column) {
            const records::FieldDescription& field =
                category.fields[static_cast<std::size_t>(column)];
            QAction* item = addAction(fieldItemText(field.changeLabel));
            item->setObjectName(QStringLiteral("CopyField") + forms::fromStored(field.prefix));
            connect(item, &QAction::triggered, this, [this, column] { emit fieldChosen(column); });
        }
    }
    // The menu itself too: a menu that is merely not disabled comes back on, and with it its
    // action, whenever the window is enabled again (after the login or a dialog over it).
    setEnabled(enabled);
    // The items too: a disabled submenu does not stop its items' own triggers.
    menuAction()->setEnabled(enabled);
    for (QAction* item : actions())
        item->setEnabled(enabled);
}

QString fieldItemText(std::string_view label) {
    QString text = forms::fromStored(label);
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    // A label's '&' is a character, not an accelerator.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace tessarind::mainwin
