#pragma once

#include <set>

#include "platform/change_wait.h"

namespace orvek {

// The waits for a position that are under way, which the application's
// closing ends at once.
class PositionWaits {
public:
    // One wait, counted among the waits while it lives. Its owner sleeps on
    // change until what it watches changes or the waits close.
    class Wait {
    public:
        // Throws Cancelled when the waits have closed.
        explicit Wait(PositionWaits& waits);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

        bool cancelled() const { return cancelled_; }

        ChangeWait change;

    private:
        friend class PositionWaits;
        PositionWaits& waits_;
        bool cancelled_ = false;
    };

    // Cancels every wait and refuses new ones.
    void close();

private:
    std::set<Wait*> waits_;
    bool closed_ = false;
};

}  // namespace orvek
