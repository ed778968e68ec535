#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace orvek {

// One message the company pushed to its clients.
struct AppPushMessage {
    qint64 id = 0;
    QString title;
    QString body;
    QString url;

    bool operator==(const AppPushMessage&) const = default;
};

// The most messages one reply may queue. The rest come with the next poll,
// which asks for the messages after the last one queued; a reply of millions
// would otherwise queue millions of bars and preference writes at once.
inline constexpr std::size_t kMaxPushMessagesPerReply = 100;

// One element of "messages": the id is the text form of "id" read as a whole
// number (0 when absent or not a number); title, body and url are text forms,
// empty when absent.
AppPushMessage pushMessageFromJson(const nlohmann::json& element);

// The messages of a reply in the server's order: its object elements with an
// id above 0, at most kMaxPushMessagesPerReply. None when the reply is not an
// object, or its "messages" is there and is not a list; a reply without
// "messages" has no messages.
std::optional<std::vector<AppPushMessage>> pushMessagesFromReply(const nlohmann::json& reply);

// The link that "Открыть" opens: only an http or https address with a host,
// or a "tel:" number or "mailto:" address. Anything else (blank, "file:", a
// program's own scheme) is no link at all, so that a server cannot start
// local programs.
std::optional<QUrl> pushMessageLink(const QString& url);

}  // namespace orvek
