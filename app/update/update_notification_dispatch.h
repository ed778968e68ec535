#pragma once

#include <QString>

#include "encodable_value.h"

namespace orvek {

// What became of one request to the host for an update balloon.
struct UpdateNotificationDispatch {
    // The host queued the balloon on its tray.
    bool accepted = false;
    // The host's status word, or "invalid_native_response" or
    // "native_dispatch_failed".
    QString status;

    // Accepted only for {"accepted": true, "channel": "tray", "status":
    // "queued"}; anything that is not such a map is an invalid response.
    static UpdateNotificationDispatch fromNative(const engine::EncodableValue& reply);

    friend bool operator==(const UpdateNotificationDispatch&,
                           const UpdateNotificationDispatch&) = default;
};

}  // namespace orvek
