#include "clipboard/SecretClipboard.h"

#include "forms/WipedText.h"

#include <QClipboard>
#include <QMimeData>

namespace tessarind::clipboard {

SecretClipboard::SecretClipboard(QClipboard* clipboard, std::chrono::milliseconds second,
                                 QObject* parent)
    : QObject(parent), clipboard_(clipboard) {
    ticker_.setInterval(second);
    connect(&ticker_, &QTimer::timeout, this, &SecretClipboard::tick);
    if (clipboard_)
        connect(clipboard_, &QClipboard::dataChanged, this, &SecretClipboard::clipboardChanged);
}

SecretClipboard::~SecretClipboard() {
    // Whoever ends the program without clearing first: the secret must not outlive it.
    clearIfOurs();
}

void SecretClipboard::copy(const QString& text, int seconds) {
    if (!clipboard_)
        return;
    // The copy this one replaces goes with its data.
    forms::wipeText(copied_);
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QLatin1String(kSecretHintFormat), QByteArray(kSecretHintValue));
    copying_ = true;
    // The clipboard owns the data from here on.
    clipboard_->setMimeData(data, QClipboard::Clipboard);
    copying_ = false;
    copied_ = text;
    holdsCopy_ = true;

    ticker_.stop();
    secondsLeft_ = seconds > 0 ? seconds : 0;
    if (secondsLeft_ > 0)
        ticker_.start();
    emit countdown(secondsLeft_);
}

bool SecretClipboard::holdsOurCopy() const {
    if (!holdsCopy_ || !clipboard_)
        return false;
    const QMimeData* data = clipboard_->mimeData(QClipboard::Clipboard);
    return data != nullptr && data->hasText() && data->text() == copied_;
}

void SecretClipboard::clearIfOurs() {
    const bool ours = holdsOurCopy();
    // Forgotten first: the clearing itself is a change of the clipboard.
    forget();
    if (ours)
        clipboard_->clear(QClipboard::Clipboard);
    endCountdown();
}

void SecretClipboard::leaveCopy() {
    forget();
    endCountdown();
}

void SecretClipboard::tick() {
    if (--secondsLeft_ > 0) {
        emit countdown(secondsLeft_);
        return;
    }
    clearIfOurs();
}

void SecretClipboard::clipboardChanged() {
    // Another program copied something: nothing of ours is left to clear, and the notice
    // goes away at once. A clipboard manager that took our copy over leaves the same text.
    if (copying_ || !holdsCopy_ || holdsOurCopy())
        return;
    forget();
    endCountdown();
}

void SecretClipboard::endCountdown() {
    const bool running = ticker_.isActive() || secondsLeft_ > 0;
    ticker_.stop();
    secondsLeft_ = 0;
    if (running)
        emit countdown(0);
}

void SecretClipboard::forget() {
    holdsCopy_ = false;
    // The copy shares its buffer with the clipboard's data while that is ours: both go now.
    forms::wipeText(copied_);
}

QString countdownNotice(int secondsLeft) {
    if (secondsLeft <= 0)
        return {};
    return QStringLiteral("Clipboard clears in %1 s").arg(secondsLeft);
}

QString emptyFieldNotice() {
    return QStringLiteral("The field is empty");
}

} // namespace tessarind::clipboard
