/*
 * Measures quiet time with two clocks: an application-wide event filter restarts sinceInput_ on
 * key, mouse, wheel, touch and tablet events, and a single-shot timer checks it on running out. A
 * stream of mouse moves therefore never re-arms the timer. After idle() nothing is counted until
 * start() is called again.
 */
#include "mainwin/InputIdleTimer.h"

#include <QCoreApplication>
#include <QEvent>

namespace tessarind::mainwin {

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

} // namespace

InputIdleTimer::InputIdleTimer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &InputIdleTimer::runOut);
}

InputIdleTimer::~InputIdleTimer() {
    stop();
}

void InputIdleTimer::start(std::chrono::milliseconds interval) {
    if (interval <= std::chrono::milliseconds::zero()) {
        stop();
        return;
    }
    interval_ = interval;
    sinceInput_.start();
    if (!filtering_) {
        // Every window's input passes the application first.
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    timer_.start(interval_);
}

void InputIdleTimer::stop() {
    timer_.stop();
    if (filtering_) {
        // The destructor also comes through here, possibly after the application object is gone.
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(this);
        filtering_ = false;
    }
}

bool InputIdleTimer::eventFilter(QObject* watched, QEvent* event) {
    if (isInput(event->type()))
        sinceInput_.start();
    return QObject::eventFilter(watched, event);
}

void InputIdleTimer::runOut() {
    const std::chrono::milliseconds quiet{sinceInput_.elapsed()};
    // With a 60000 ms interval and the last input 45000 ms after the start, the first timeout
    // finds 15000 ms of quiet and waits 45000 ms more.
    if (quiet < interval_) {
        timer_.start(interval_ - quiet);
        return;
    }
    // Stopping comes before the signal, so that a slot which calls start() keeps the timer it
    // arms.
    stop();
    emit idle();
}

} // namespace tessarind::mainwin
