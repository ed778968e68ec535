#pragma once

#include <chrono>

namespace orvek {

// The shell's periodic work, with the product's values; tests pass shorter ones.
struct ClientShellTimings {
    std::chrono::milliseconds updatePollInterval = std::chrono::seconds(1800);
};

}  // namespace orvek
