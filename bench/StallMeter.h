#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

// Measures how long the window's thread stops answering. A timer asks to fire every few
// milliseconds; whenever it fires later than asked, the lateness is a stall of the event loop.
// Start it, run the work through the event loop, and read the longest stall seen.
class CStallMeter : public QObject {
public:
    explicit CStallMeter(int intervalMs = 5) : intervalMs_(intervalMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs_);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    }

    void Start() {
        longestMs_ = 0;
        clock_.start();
        lastMs_ = 0;
        timer_.start();
    }
    void Stop() { timer_.stop(); }

    // The longest time the loop was late, in milliseconds, beyond the timer's own interval.
    qint64 LongestStallMs() const { return longestMs_; }

private:
    void Tick() {
        const qint64 now = clock_.elapsed();
        longestMs_ = std::max(longestMs_, now - lastMs_ - intervalMs_);
        lastMs_ = now;
    }

    int intervalMs_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastMs_ = 0;
    qint64 longestMs_ = 0;
};
