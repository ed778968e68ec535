// The push messages reply, and the links its messages may open.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/json_decode.h"
#include "push/app_push_message.h"

namespace {

// A web address with a host, or a number to call or an address to write to
// that names no place.
bool openable(const QUrl& link) {
    const QString scheme = link.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return !link.host().isEmpty();
    }
    return (scheme == QLatin1String("tel") || scheme == QLatin1String("mailto")) &&
           link.authority().isEmpty() && !link.path().isEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<nlohmann::json> reply = orvek::decodeJson(bytes);
    if (!reply) {
        // A link is any text the server sends.
        const std::optional<QUrl> link = orvek::pushMessageLink(QString::fromUtf8(bytes));
        FUZZ_CHECK(!link || openable(*link));
        return 0;
    }
    const auto messages = orvek::pushMessagesFromReply(*reply);
    const bool readable =
        reply->is_object() && (!reply->contains("messages") || (*reply)["messages"].is_array());
    FUZZ_CHECK(messages.has_value() == readable);
    if (!messages) {
        return 0;
    }
    FUZZ_CHECK(messages->size() <= orvek::kMaxPushMessagesPerReply);
    std::size_t objects = 0;
    if (reply->contains("messages")) {
        for (const nlohmann::json& element : (*reply)["messages"]) {
            objects += element.is_object();
        }
    }
    FUZZ_CHECK(messages->size() <= objects);
    for (const orvek::AppPushMessage& message : *messages) {
        FUZZ_CHECK(message.id > 0);
        if (const std::optional<QUrl> link = orvek::pushMessageLink(message.url)) {
            FUZZ_CHECK(openable(*link));
        }
    }
    return 0;
}
