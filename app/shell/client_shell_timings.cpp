/*
 * Produces the timings the shell runs with. A release build returns the struct's defaults
 * unchanged. A development build starts from the same defaults and lets two environment variables
 * shorten the push poll and update poll intervals.
 */
#include "shell/client_shell_timings.h"

namespace orvek {

#if defined(ORVEK_DEVELOPMENT) && ORVEK_DEVELOPMENT
ClientShellTimings withDevelopmentPolls(ClientShellTimings timings,
                                        const Environment& environment) {
    const auto shorten = [&environment](std::chrono::milliseconds& interval,
                                        const QString& variable) {
        bool valid = false;
        const qint64 given = environment.trimmedVariable(variable).toLongLong(&valid);
        // The bounds only ever shorten an interval. With the 25000 ms push default, 5000 is taken,
        // while 50 and 60000 are ignored. Text that does not parse leaves valid false and changes
        // nothing.
        if (valid && given >= 100 && given <= interval.count()) {
            interval = std::chrono::milliseconds(given);
        }
    };
    shorten(timings.pushPollInterval, QStringLiteral("ORVEK_DEV_PUSH_POLL_MS"));
    shorten(timings.updatePollInterval, QStringLiteral("ORVEK_DEV_UPDATE_POLL_MS"));
    return timings;
}
#endif

// The parameter is marked unused because a release build never reads the environment.
ClientShellTimings buildTimings([[maybe_unused]] const Environment& environment) {
#if defined(ORVEK_DEVELOPMENT) && ORVEK_DEVELOPMENT
    return withDevelopmentPolls({}, environment);
#else
    return {};
#endif
}

}  // namespace orvek
