#pragma once

#include <chrono>

#include "in_app_update.h"

namespace orvek {

// The shell's periodic work, with the product's values; tests pass shorter ones.
struct ClientShellTimings {
    std::chrono::milliseconds updatePollInterval = std::chrono::seconds(1800);
    std::chrono::milliseconds pushPollInterval = std::chrono::seconds(25);
    // A push message without a link stays this long.
    std::chrono::milliseconds pushMessageShownFor = std::chrono::seconds(10);
    // A poll waits this long for the host to raise the window for a message.
    std::chrono::milliseconds raiseWindowLimit = std::chrono::seconds(5);
    UpdateControllerTimings updateController;
};

}  // namespace orvek
