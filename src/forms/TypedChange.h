#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace tessarind::forms {

// Marks `window` as one of this program's own forms, whose typed changes count: a typed
// change elsewhere (the name in a file dialog, say) is the toolkit's, and no lock waits for
// it or asks about it.
void countTypedChanges(QWidget& window);

// Remembers the text of every text box of `window` as it is now, as the window opens. Only
// the first call for a box counts, so showing a window again keeps its opening texts.
void rememberOpeningTexts(QWidget& window);

// True when `window` is marked by countTypedChanges() and a text box of it that the user can
// type into holds other text than when the window opened: a change typed (or filled in for the
// user) that has not been saved. A box that was not there at the opening counts as having opened
// empty.
bool hasTypedChange(const QWidget& window);

// Wipes the opening text remembered for `box` (wipeText()) and forgets it: for a password
// box whose text must not outlive it. The box then counts as having opened empty.
void wipeOpeningText(QWidget& box);

// Remembers the opening texts of every window of `owner` (its dialogs, and theirs) as each
// one is shown, whoever opens it, and then hands the window to `opened`, when given.
class OpeningTextsRecorder : public QObject {
public:
    using Opened = std::function<void(QWidget& window)>;
    explicit OpeningTextsRecorder(QWidget& owner, Opened opened = {});
    ~OpeningTextsRecorder() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> owner_;
    Opened opened_;
};

} // namespace tessarind::forms
