/*
 * Formats the current second in UTC with the reentrant gmtime_r, so no shared static struct tm is
 * touched.
 */
#include "utc_time.h"

#include <ctime>

namespace orvek::devserver {

std::string utcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text, length);
}

}  // namespace orvek::devserver
