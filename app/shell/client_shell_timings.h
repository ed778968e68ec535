#pragma once

#include <chrono>

#include "platform/environment.h"
#include "requests/outbox_sender.h"
#include "update/in_app_update.h"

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
    // How often the outbox tries again while requests wait.
    OutboxSender::Intervals outbox;
};

// The timings this build runs with: the product's values, or in a
// development build the shorter polls the environment asks for.
ClientShellTimings buildTimings(const Environment& environment);

#if defined(ORVEK_DEVELOPMENT) && ORVEK_DEVELOPMENT
// Development builds only, for endurance runs against a development server:
// ORVEK_DEV_PUSH_POLL_MS and ORVEK_DEV_UPDATE_POLL_MS, when they are whole
// numbers of milliseconds from 100 up to the product's interval, replace the
// push and the update poll intervals. A release build has no such function.
ClientShellTimings withDevelopmentPolls(ClientShellTimings timings, const Environment& environment);
#endif

}  // namespace orvek
