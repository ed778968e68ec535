#pragma once

#include <string>

namespace orvek::devserver {

// The current time as ISO 8601 in UTC, for example "2025-03-01T09:30:00Z".
std::string utcTimestamp();

}  // namespace orvek::devserver
