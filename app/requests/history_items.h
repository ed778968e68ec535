#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/json_decode.h"
#include "requests/outbox_entry.h"

namespace orvek {

// The most requests a history shows: the server sends the newest first.
inline constexpr std::size_t kMaxHistoryItems = 300;
// The longest texts a card shows whole: the short lines (number, date and
// source, status) and the long ones (problem, address).
inline constexpr qsizetype kHistoryShortText = 64;
inline constexpr qsizetype kHistoryLongText = 1000;

// For decoding a history reply: keeps the list's first kMaxHistoryItems
// elements that are objects and leaves out everything else as it starts, so
// that elements beyond those are read past, never built. One per decoding.
JsonKeep historyItemsKeep();

// The requests of a history reply decoded with historyItemsKeep(), in the
// server's order; none when the reply is not a JSON list.
std::optional<std::vector<nlohmann::json>> historyItemsFromReply(nlohmann::json reply);

// What a history card shows of one request, each value in its text form
// whatever its JSON type, cut to kHistoryShortText or kHistoryLongText.
struct HistoryCardText {
    QString number;  // "№" and the request id
    QString meta;    // created at, " · ", source
    QString problem;
    QString address;
    QString status;  // "Отправлена" when missing or null
};

HistoryCardText historyCardText(const nlohmann::json& item);

// A request that waits in the outbox as a history item: no number yet, the
// time it was queued, and the status "Ожидает отправки".
nlohmann::json waitingHistoryItem(const OutboxEntry& entry);

}  // namespace orvek
