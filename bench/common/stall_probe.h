#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace orvek::bench {

// The longest the event loop of this thread went without running a 5 ms
// timer: how long a window would have stood still.
class StallProbe {
public:
    StallProbe() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longestMs_ = std::max(longestMs_, clock_.restart()); });
    }
    void start() {
        longestMs_ = 0;
        clock_.start();
        timer_.start();
    }
    qint64 stop() {
        timer_.stop();
        return std::max(longestMs_, clock_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longestMs_ = 0;
};

}  // namespace orvek::bench
