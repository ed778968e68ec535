#pragma once

#include <chrono>

namespace orvek {

// Every time limit of remote help and of the agent's repair, with the
// product's values; tests pass shorter ones. The server calls' own limits
// are in the endpoint table.
struct RemoteSupportLimits {
    // Waiting for the server to confirm the agent's ID: after a repair the
    // agent needs longer to reach the RustDesk server.
    std::chrono::milliseconds registrationWait{20'000};
    std::chrono::milliseconds registrationWaitAfterRepair{50'000};
    // Between two attempts of that wait.
    std::chrono::milliseconds registrationPause{2'000};
    // One TCP connection to the RustDesk server.
    std::chrono::milliseconds portConnect{5'000};
    // sc.exe query RustDesk, to its exit.
    std::chrono::milliseconds serviceQuery{8'000};
    // How long a caller waits for a repair; the repair itself goes on.
    std::chrono::milliseconds repairWait{600'000};
    // Reaping a child after it was killed.
    std::chrono::milliseconds exitAfterKill{2'000};
};

}  // namespace orvek
