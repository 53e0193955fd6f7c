/*
 * Finds out whether the user has typed into a window by comparing each writable text box with the
 * text it held when the window opened. The opening texts, and the mark that makes a window count,
 * are dynamic properties of the widgets, so no separate table has to follow boxes that come and
 * go. OpeningTextsRecorder watches the application's events and takes the texts as a window is
 * shown; hasTypedChange() compares with them later.
 */
#include "forms/TypedChange.h"

#include "forms/OpenWindows.h"
#include "forms/WipedText.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <optional>
#include <utility>

namespace tessarind::forms {

namespace {

// Kept on the box itself, so that it goes with the box.
constexpr char kOpeningText[] = "tessarindOpeningText";
// Set on a window whose typed changes count.
constexpr char kCountsTypedChanges[] = "tessarindCountsTypedChanges";

// The text of a box the user can type into; nothing for any other widget.
std::optional<QString> boxText(const QWidget& box) {
    if (const auto* line = qobject_cast<const QLineEdit*>(&box))
        return line->isReadOnly() ? std::nullopt : std::optional(line->text());
    // QPlainTextEdit does not derive from QTextEdit, so each needs its own test.
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&box))
        return plain->isReadOnly() ? std::nullopt : std::optional(plain->toPlainText());
    if (const auto* rich = qobject_cast<const QTextEdit*>(&box))
        return rich->isReadOnly() ? std::nullopt : std::optional(rich->toPlainText());
    return std::nullopt;
}

} // namespace

void countTypedChanges(QWidget& window) {
    window.setProperty(kCountsTypedChanges, true);
}

void rememberOpeningTexts(QWidget& window) {
    for (QWidget* box : window.findChildren<QWidget*>()) {
        if (!box->property(kOpeningText).isValid()) {
            if (const std::optional<QString> text = boxText(*box))
                box->setProperty(kOpeningText, *text);
        }
    }
}

void wipeOpeningText(QWidget& box) {
    const QVariant kept = box.property(kOpeningText);
    if (!kept.isValid())
        return;
    // The property's copy shares the buffer the text had when the window opened.
    QString text = kept.toString();
    // An invalid QVariant removes the property, so a later rememberOpeningTexts() would record the
    // box afresh.
    box.setProperty(kOpeningText, QVariant());
    wipeText(text);
}

bool hasTypedChange(const QWidget& window) {
    if (!window.property(kCountsTypedChanges).toBool())
        return false;
    for (const QWidget* box : window.findChildren<QWidget*>()) {
        const std::optional<QString> text = boxText(*box);
        // A property that was never set reads as a null string, which equals an empty one.
        if (text && *text != box->property(kOpeningText).toString())
            return true;
    }
    return false;
}

OpeningTextsRecorder::OpeningTextsRecorder(QWidget& owner, Opened opened)
    : QObject(&owner), owner_(&owner), opened_(std::move(opened)) {
    // On the application object the filter sees the events of all widgets, so dialogs need not
    // register themselves.
    qApp->installEventFilter(this);
}

OpeningTextsRecorder::~OpeningTextsRecorder() {
    qApp->removeEventFilter(this);
}

bool OpeningTextsRecorder::eventFilter(QObject* watched, QEvent* event) {
    // isWidgetType() is what makes the cast below valid; owner_ is null once the owner is
    // destroyed.
    if (event->type() == QEvent::Show && watched->isWidgetType() && owner_) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && window != owner_ && belongsTo(*window, *owner_)) {
            rememberOpeningTexts(*window);
            if (opened_)
                opened_(*window);
        }
    }
    // The event is only observed: the base class returns false, so the window still gets it.
    return QObject::eventFilter(watched, event);
}

} // namespace tessarind::forms
