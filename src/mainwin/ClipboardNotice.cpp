#include "mainwin/ClipboardNotice.h"

#include "clipboard/SecretClipboard.h"
#include "records/Options.h"

#include <QEvent>
#include <QStyle>

#include <algorithm>

namespace tessarind::mainwin {

namespace {

// The margin the style keeps at a layout's right edge, as its own measure of "room".
int rightMargin(const QWidget& widget) {
    return std::max(widget.style()->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &widget),
                    widget.fontMetrics().averageCharWidth());
}

} // namespace

ClipboardNotice::ClipboardNotice(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("ClipboardNotice"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setContentsMargins(0, 0, rightMargin(*this), 0);
}

void ClipboardNotice::showSecondsLeft(int secondsLeft) {
    setText(clipboard::countdownNotice(secondsLeft));
}

QSize ClipboardNotice::sizeHint() const {
    const QSize own = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    const int longest =
        fontMetrics().horizontalAdvance(clipboard::countdownNotice(records::kMaxClipboardSeconds));
    return {std::max(own.width(), longest + margins.left() + margins.right() + 2 * margin()),
            own.height()};
}

void ClipboardNotice::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        setContentsMargins(0, 0, rightMargin(*this), 0);
        updateGeometry();
    }
}

} // namespace tessarind::mainwin
