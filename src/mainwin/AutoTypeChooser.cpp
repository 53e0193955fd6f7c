/*
 * A dialog that narrows a list of entries by typed text and reports the chosen one by its index in
 * the list it was given. The keyboard stays in the filter box, whose event filter passes the
 * movement keys to the list and turns Enter into a choice. Filtering hides rows and never removes
 * them, so the indexes stay valid.
 */
#include "mainwin/AutoTypeChooser.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace tessarind::mainwin {

AutoTypeChooser::AutoTypeChooser(const QString& windowTitle, const QStringList& entries,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AutoTypeChooser"));
    setWindowTitle(QStringLiteral("Type user name and password"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* prompt = new QLabel(QStringLiteral("Type into \"%1\":").arg(windowTitle), this);
    prompt->setObjectName(QStringLiteral("lblTarget"));
    // A window title may hold something that looks like markup; plain text shows it as it is.
    prompt->setTextFormat(Qt::PlainText);
    txtFilter_ = new QLineEdit(this);
    txtFilter_->setObjectName(QStringLiteral("txtFilter"));
    txtFilter_->setAccessibleName(QStringLiteral("Filter"));
    lstRecords_ = new QListWidget(this);
    lstRecords_->setObjectName(QStringLiteral("lstRecords"));
    lstRecords_->setAccessibleName(QStringLiteral("Records"));
    for (int entry = 0; entry < entries.size(); ++entry) {
        auto* item = new QListWidgetItem(entries[entry], lstRecords_);
        item->setData(Qt::UserRole, entry);
    }
    // With the first row current, Enter works before anything is typed.
    lstRecords_->setCurrentRow(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(txtFilter_);
    layout->addWidget(lstRecords_);
    // The filter box keeps the keyboard; Up and Down move in the list from there.
    txtFilter_->installEventFilter(this);
    txtFilter_->setFocus();
    connect(txtFilter_, &QLineEdit::textChanged, this, &AutoTypeChooser::filter);
    connect(lstRecords_, &QListWidget::itemActivated, this, &AutoTypeChooser::typeCurrent);
}

bool AutoTypeChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtFilter_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            // The list handles the key although it has no focus, and the filter box never sees it.
            QCoreApplication::sendEvent(lstRecords_, event);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            typeCurrent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Hides the rows without the text, then makes the first visible one current. An empty text is
// contained in every entry, so clearing the box brings all rows back.
void AutoTypeChooser::filter(const QString& text) {
    for (int row = 0; row < lstRecords_->count(); ++row) {
        QListWidgetItem* item = lstRecords_->item(row);
        item->setHidden(!item->text().contains(text, Qt::CaseInsensitive));
    }
    for (int row = 0; row < lstRecords_->count(); ++row) {
        if (!lstRecords_->item(row)->isHidden()) {
            lstRecords_->setCurrentRow(row);
            return;
        }
    }
    // With no current row, typeCurrent() finds no item and Enter does nothing.
    lstRecords_->setCurrentRow(-1);
}

void AutoTypeChooser::typeCurrent() {
    const QListWidgetItem* item = lstRecords_->currentItem();
    if (item == nullptr || item->isHidden())
        return;
    const int entry = item->data(Qt::UserRole).toInt();
    // The dialog closes before the signal goes out, so it is out of the way when the typing
    // starts. Deletion on close is deferred to the event loop, so emitting afterwards is still
    // valid.
    accept();
    emit chosen(entry);
}

} // namespace tessarind::mainwin
