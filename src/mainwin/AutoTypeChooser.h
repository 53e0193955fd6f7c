#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;

namespace tessarind::mainwin {

// The small chooser of the global shortcut, when the window's title names no one record by
// its host: a filter box (each key leaves the entries that hold its text) over the list.
// Enter types the chosen entry (chosen() gives its place in `entries`), Esc cancels.
class AutoTypeChooser : public QDialog {
    Q_OBJECT
public:
    AutoTypeChooser(const QString& windowTitle, const QStringList& entries,
                    QWidget* parent = nullptr);

signals:
    void chosen(int entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter(const QString& text);
    void typeCurrent();

    QLineEdit* txtFilter_;
    QListWidget* lstRecords_;
};

} // namespace tessarind::mainwin
