#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace tessarind::mainwin {

// Tells when the program has had no key or mouse input, in any of its windows, for a set
// time. Input only notes the time; the timer looks at it when it runs out.
class InputIdleTimer : public QObject {
    Q_OBJECT
public:
    explicit InputIdleTimer(QObject* parent = nullptr);
    ~InputIdleTimer() override;

    // Counts from now; a zero interval stops the timer.
    void start(std::chrono::milliseconds interval);
    void stop();

signals:
    // The interval has passed without input; the timer has stopped.
    void idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runOut();

    QTimer timer_;
    QElapsedTimer sinceInput_;
    std::chrono::milliseconds interval_{0};
    bool filtering_ = false;
};

} // namespace tessarind::mainwin
