#pragma once

#include <QTimer>
#include <coroutine>
#include <memory>

namespace orvek {

// co_await NextTurn{}: resumes on a later turn of the event loop, after the
// events already posted and the input. The timer lives in the awaiting
// coroutine's frame, so a frame destroyed meanwhile is never resumed. Written
// here rather than QCoro's sleepFor, which needs QCoro's library at run time;
// the product ships none.
class NextTurn {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, [handle] { handle.resume(); });
        timer_->start(0);
    }
    void await_resume() const noexcept {}

private:
    std::unique_ptr<QTimer> timer_;
};

}  // namespace orvek
