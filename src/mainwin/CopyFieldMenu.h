#pragma once

#include <QMenu>

namespace tessarind::records {
struct CategoryDescription;
}

namespace tessarind::mainwin {

// "Copy field": one item for each field of the current category's records, named by the
// field's label on the change dialog, so that every field (a miscellaneous record's PIN, say)
// can be copied the way a password is. The Account menu and the grids' context menu share it.
class CopyFieldMenu : public QMenu {
    Q_OBJECT
public:
    explicit CopyFieldMenu(QWidget* parent = nullptr);

    // Lists the fields of `category` (built again only when the category changes); the menu
    // and its items answer only while `enabled`.
    void listFieldsOf(const records::CategoryDescription& category, bool enabled);

signals:
    // The column of the field chosen, in the category's column order.
    void fieldChosen(int column);

private:
    const records::CategoryDescription* listed_ = nullptr;
};

// The menu item's text for a field label: "Account name:" becomes "Account name".
QString fieldItemText(std::string_view label);

} // namespace tessarind::mainwin
