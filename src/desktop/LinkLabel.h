#pragma once

#include <QLabel>
#include <QString>

namespace tessarind::desktop {

// A label that acts as a hyperlink: its caption in dark blue on the form's background, the
// pointing hand while the mouse is over it, and a click that asks for its target to be
// opened. Unlike a rich-text link it has no hover effect, no visited state and takes no
// keyboard focus.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& caption, const QString& target, QWidget* parent);

    const QString& target() const { return target_; }

signals:
    void clicked(const QString& target);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString target_;
    bool pressed_ = false;
};

} // namespace tessarind::desktop
