/*
 * A label that shows either the clipboard countdown or a short note that a copied field was empty.
 * Both share the one text, and a single-shot timer clears the note unless a countdown update
 * replaces it first.
 */
#include "mainwin/ClipboardNotice.h"

#include "clipboard/SecretClipboard.h"
#include "records/Options.h"

#include <QEvent>
#include <QStyle>

#include <algorithm>
#include <chrono>

namespace tessarind::mainwin {

namespace {

// The margin the style keeps at a layout's right edge, as its own measure of "room".
int rightMargin(const QWidget& widget) {
    // The average character width is the lower bound, for styles that report a tiny margin or
    // none.
    return std::max(widget.style()->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &widget),
                    widget.fontMetrics().averageCharWidth());
}

// Long enough to be read after the menu closes.
constexpr std::chrono::seconds kEmptyFieldShown{4};

} // namespace

ClipboardNotice::ClipboardNotice(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("ClipboardNotice"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setContentsMargins(0, 0, rightMargin(*this), 0);
    emptyFieldShown_.setSingleShot(true);
    emptyFieldShown_.setInterval(kEmptyFieldShown);
    connect(&emptyFieldShown_, &QTimer::timeout, this, [this] { clear(); });
}

void ClipboardNotice::showSecondsLeft(int secondsLeft) {
    // Otherwise a timer left from the empty-field note would wipe the countdown's text.
    emptyFieldShown_.stop();
    setText(clipboard::countdownNotice(secondsLeft));
}

void ClipboardNotice::showEmptyField() {
    setText(clipboard::emptyFieldNotice());
    // Starting a running timer begins it anew, so a second note gets its full four seconds.
    emptyFieldShown_.start();
}

QSize ClipboardNotice::sizeHint() const {
    const QSize own = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    // Measured with the highest number of seconds allowed, not the current one, so the width holds
    // while the count falls.
    const int longest = std::max(
        fontMetrics().horizontalAdvance(clipboard::countdownNotice(records::kMaxClipboardSeconds)),
        fontMetrics().horizontalAdvance(clipboard::emptyFieldNotice()));
    return {std::max(own.width(), longest + margins.left() + margins.right() + 2 * margin()),
            own.height()};
}

void ClipboardNotice::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The margin depends on both font and style, and updateGeometry() tells the layout that
        // the size hint changed.
        setContentsMargins(0, 0, rightMargin(*this), 0);
        updateGeometry();
    }
}

} // namespace tessarind::mainwin
