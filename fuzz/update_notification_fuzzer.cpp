// The host's reply to an update balloon request, as the channel decodes it.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "standard_method_codec.h"
#include "update/update_notification_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const orvek::engine::ByteBuffer bytes(data, data + size);
    const std::optional<orvek::engine::EncodableValue> reply =
        orvek::engine::StandardMethodCodec::decodeValue(bytes);
    if (!reply) {
        return 0;
    }
    const orvek::UpdateNotificationDispatch dispatch =
        orvek::UpdateNotificationDispatch::fromNative(*reply);
    // Accepted only as queued on the tray.
    FUZZ_CHECK(!dispatch.accepted || dispatch.status == QStringLiteral("queued"));
    FUZZ_CHECK(!dispatch.status.isEmpty() || reply->as<orvek::engine::EncodableMap>() != nullptr);
    return 0;
}
