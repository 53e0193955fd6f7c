#pragma once

#include <QLabel>
#include <QTimer>

namespace tessarind::mainwin {

// The quiet countdown at the menu bar's right end while a copy waits to be cleared. It is as
// wide as its longest text at its own font, whatever that font becomes, and keeps a margin
// before the bar's edge: the menu bar places it by its size hint and never lays out again as
// the seconds change.
class ClipboardNotice : public QLabel {
    Q_OBJECT
public:
    explicit ClipboardNotice(QWidget* parent = nullptr);

    // Empty when no countdown runs.
    void showSecondsLeft(int secondsLeft);
    // That a copied field was empty, for a few seconds or until the next countdown.
    void showEmptyField();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    QTimer emptyFieldShown_;
};

} // namespace tessarind::mainwin
