#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace orvek {

// The requests of a history reply: its elements that are objects, in the
// server's order; none when the reply is not a list.
std::optional<std::vector<nlohmann::json>> historyItemsFromReply(const nlohmann::json& reply);

// What a history card shows of one request, each value in its text form
// whatever its JSON type.
struct HistoryCardText {
    QString number;  // "№" and the request id
    QString meta;    // created at, " · ", source
    QString problem;
    QString address;
    QString status;  // "Отправлена" when missing or null
};

HistoryCardText historyCardText(const nlohmann::json& item);

}  // namespace orvek
