#pragma once

#include <QString>

namespace orvek {

// A client token shorter than this is never used, wherever it was read from.
inline constexpr qsizetype kMinimumTokenLength = 32;

// New identity values, from the secure random source.

// The current time in microseconds since 1970 (UTC).
qint64 microsecondsSinceEpoch();

// "windows-", the given time in microseconds since 1970, "-" and 12 random
// bytes in unpadded base64url.
QString newDeviceId(qint64 nowMicroseconds);

// 32 random bytes in unpadded base64url: 43 characters.
QString newClientToken();

}  // namespace orvek
