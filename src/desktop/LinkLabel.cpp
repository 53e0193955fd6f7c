/*
 * Turns a left press and release on the label into clicked(), with pressed_ carrying the press
 * over to the release.
 */
#include "desktop/LinkLabel.h"

#include <QMouseEvent>

namespace tessarind::desktop {

LinkLabel::LinkLabel(const QString& caption, const QString& target, QWidget* parent)
    : QLabel(parent), target_(target) {
    // Plain text, so that markup in a caption is shown as typed.
    setTextFormat(Qt::PlainText);
    setText(caption);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 128));
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

// A click is a press and a release of the left button over the label.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted last, with pressed_ already cleared, so nothing here touches the label after a
    // receiver has run.
    if (click)
        emit clicked(target_);
}

} // namespace tessarind::desktop
