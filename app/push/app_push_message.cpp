/*
 * Reads push messages from a parsed JSON reply into AppPushMessage values and decides which
 * message links may be opened. pushMessagesFromReply walks the reply's list, skipping elements
 * that are not objects and ids of 0 or below, and stops once kMaxPushMessagesPerReply messages are
 * kept.
 */
#include "push/app_push_message.h"

#include "platform/json_decode.h"

namespace orvek {

AppPushMessage pushMessageFromJson(const nlohmann::json& element) {
    AppPushMessage message;
    bool isNumber = false;
    // The id's text form is trimmed and read as a 64-bit integer: " 42 " gives 42, while "4x" or a
    // missing id gives 0, which the reply filter drops.
    const qint64 id = jsonMemberTextForm(element, "id").trimmed().toLongLong(&isNumber);
    message.id = isNumber ? id : 0;
    message.title = jsonMemberTextForm(element, "title");
    message.body = jsonMemberTextForm(element, "body");
    message.url = jsonMemberTextForm(element, "url");
    return message;
}

std::optional<std::vector<AppPushMessage>> pushMessagesFromReply(const nlohmann::json& reply) {
    if (!reply.is_object()) {
        return std::nullopt;
    }
    std::vector<AppPushMessage> messages;
    const auto list = reply.find("messages");
    if (list == reply.end()) {
        return messages;
    }
    if (!list->is_array()) {
        return std::nullopt;
    }
    for (const nlohmann::json& element : *list) {
        // The limit counts kept messages, so skipped elements do not use it up.
        if (messages.size() == kMaxPushMessagesPerReply) {
            break;
        }
        if (!element.is_object()) {
            continue;
        }
        AppPushMessage message = pushMessageFromJson(element);
        if (message.id > 0) {
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

std::optional<QUrl> pushMessageLink(const QString& url) {
    if (url.trimmed().isEmpty()) {
        return std::nullopt;
    }
    // As received: the link is opened as the server wrote it.
    const QUrl link(url, QUrl::StrictMode);
    // StrictMode makes a malformed address invalid instead of repairing it, so it ends here as
    // none.
    if (!link.isValid()) {
        return std::nullopt;
    }
    const QString scheme = link.scheme();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // A number to call or an address to write to, never a place.
    const bool phoneOrMail = scheme == QLatin1String("tel") || scheme == QLatin1String("mailto");
    if ((web && !link.host().isEmpty()) ||
        (phoneOrMail && link.authority().isEmpty() && !link.path().isEmpty())) {
        return link;
    }
    return std::nullopt;
}

}  // namespace orvek
