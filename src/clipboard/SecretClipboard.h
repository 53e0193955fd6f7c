#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

class QClipboard;

namespace tessarind::clipboard {

// Puts a secret on the desktop's clipboard and takes it off again: after a set number of
// seconds, at lock and at exit, but only while the clipboard still holds it, so that whatever
// the user copied since is left alone. Only the clipboard selection is used, never the
// primary selection that a mere text selection fills, and the copy is marked as secret so
// that clipboard managers keep it out of their history.
//
// Whether the clipboard still holds our copy is decided by its text: ownership does not
// survive a clipboard manager that takes the copy over, and not every platform reports it.
class SecretClipboard : public QObject {
    Q_OBJECT
public:
    // `second` is how long one second of the countdown lasts; tests shorten it.
    explicit SecretClipboard(QClipboard* clipboard,
                             std::chrono::milliseconds second = std::chrono::seconds(1),
                             QObject* parent = nullptr);
    ~SecretClipboard() override;

    // Copies `text` and clears it after `seconds` (0: never).
    void copy(const QString& text, int seconds);

    // True while the clipboard holds the text of our last copy.
    bool holdsOurCopy() const;

    // Clears the clipboard when it holds our copy; any countdown ends either way.
    void clearIfOurs();
    // Lets go of our copy without clearing it, for a copy the user wants kept (a wait of 0
    // seconds): neither a countdown nor the end of this object takes it off.
    void leaveCopy();

    // The MIME type and value that tell clipboard managers not to keep a copy.
    static constexpr const char* kSecretHintFormat = "x-kde-passwordManagerHint";
    static constexpr const char* kSecretHintValue = "secret";

signals:
    // Seconds until our copy is cleared; 0 when no countdown runs any more (cleared, copied
    // over, or a copy that is never cleared).
    void countdown(int secondsLeft);

private:
    void tick();
    void clipboardChanged();
    void endCountdown();
    void forget();

    QPointer<QClipboard> clipboard_;
    QTimer ticker_;
    QString copied_;
    bool holdsCopy_ = false;
    bool copying_ = false;
    int secondsLeft_ = 0;
};

// The main window's quiet notice of a running countdown: "Clipboard clears in 7 s", or
// empty when none runs.
QString countdownNotice(int secondsLeft);
// The same notice after a copy of an empty field, which puts nothing on the clipboard (and
// takes our last copy off it).
QString emptyFieldNotice();

} // namespace tessarind::clipboard
