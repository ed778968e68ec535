#pragma once

#include <deque>

#include "queued_messenger.h"

namespace orvek::engine::testing {

// Stands in for the event loop in tests of the standard-library parts: posted
// tasks wait until the test runs them.
class ManualLoop {
public:
    QueuedMessenger::Post poster() {
        return [this](QueuedMessenger::Task task) { tasks_.push_back(std::move(task)); };
    }

    // Runs tasks until none is left, including those the tasks post.
    void run() {
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
        }
    }

    std::size_t pending() const { return tasks_.size(); }

private:
    std::deque<QueuedMessenger::Task> tasks_;
};

}  // namespace orvek::engine::testing
