#pragma once

#include <QLabel>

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace tessarind::mainwin
