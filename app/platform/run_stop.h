#pragma once

#include "child_process.h"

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

    // For the run: the child it waits for, null once it has ended.
    void attach(ChildProcess* child) {
        child_ = child;
        if (stopped_ && child_ != nullptr) {
            child_->kill();
        }
    }

private:
    ChildProcess* child_ = nullptr;
    bool stopped_ = false;
};

}  // namespace orvek
