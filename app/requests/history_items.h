#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace orvek {

// The most requests a history shows: the server sends the newest first.
inline constexpr std::size_t kMaxHistoryItems = 300;
// The longest texts a card shows whole: the short lines (number, date and
// source, status) and the long ones (problem, address).
inline constexpr qsizetype kHistoryShortText = 64;
inline constexpr qsizetype kHistoryLongText = 1000;

// The requests of a history reply's body: the first kMaxHistoryItems of its
// elements that are objects, in the server's order; none when the body is
// not a JSON list. Elements beyond those are read past, never built.
std::optional<std::vector<nlohmann::json>> historyItemsFromBody(const QByteArray& body);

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

}  // namespace orvek
