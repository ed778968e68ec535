#pragma once

#include <memory>

#include "platform/child_process.h"

namespace orvek {

// Ends a child's run from outside it, for instance when the window that
// waits for the run goes. Shared by the one who stops and the run.
class RunStop {
public:
    // Kills the child that runs now, and any later one as soon as it starts.
    void stop() {
        stopped_ = true;
        if (child_ != nullptr) {
            child_->kill();
        }
    }
    bool isStopped() const { return stopped_; }

    // For the run: ties the child it waits for to the stop while it lives,
    // however the wait ends (an exception too), so the stop never reaches a
    // child that has gone.
    class Attachment {
    public:
        Attachment(std::shared_ptr<RunStop> stop, ChildProcess& child) : stop_(std::move(stop)) {
            if (stop_) {
                stop_->attach(&child);
            }
        }
        ~Attachment() {
            if (stop_) {
                stop_->attach(nullptr);
            }
        }
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;

    private:
        std::shared_ptr<RunStop> stop_;
    };

private:
    void attach(ChildProcess* child) {
        child_ = child;
        if (stopped_ && child_ != nullptr) {
            child_->kill();
        }
    }

    ChildProcess* child_ = nullptr;
    bool stopped_ = false;
};

}  // namespace orvek
