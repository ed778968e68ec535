/*
 * Keeps live waits by address so that close() can mark and wake each one. A Wait removes itself
 * when destroyed, and none can register after closing.
 */
#include "platform/position_waits.h"

#include "platform/cancelled.h"

namespace orvek {

PositionWaits::Wait::Wait(PositionWaits& waits) : waits_(waits) {
    if (waits_.closed_) {
        throw Cancelled();
    }
    waits_.waits_.insert(this);
}

PositionWaits::Wait::~Wait() {
    waits_.waits_.erase(this);
}

void PositionWaits::close() {
    closed_ = true;
    for (Wait* wait : waits_) {
        wait->cancelled_ = true;
        wait->change.notify();
    }
}

}  // namespace orvek
