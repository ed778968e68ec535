/*
 * Turns a server's history reply into card texts. historyItemsKeep filters elements while the JSON
 * is parsed, historyItemsFromReply takes the kept list out of the decoded value, and
 * historyCardText renders one element's members as cut texts. waitingHistoryItem builds an element
 * of the same shape from an outbox entry, so that a queued request takes the same card path.
 */
#include "requests/history_items.h"

#include "requests/cut_text.h"

namespace orvek {

JsonKeep historyItemsKeep() {
    using Event = nlohmann::json::parse_event_t;
    // Depth 1 holds the list's elements: the first objects are kept, and
    // anything else is left out as it starts.
    return [objects = std::size_t{0}](int depth, Event event, nlohmann::json&) mutable {
        // Members and nested values inside an element are decided by the element's own
        // object_start, so they pass here.
        if (depth != 1) {
            return true;
        }
        switch (event) {
            case Event::object_start:
                // Once 300 objects have been counted, the 301st and every later object is dropped
                // as it starts.
                return objects < kMaxHistoryItems;
            case Event::object_end:
                ++objects;
                return true;
            case Event::key:
                return true;
            case Event::array_start:
            case Event::array_end:
            // A list or a plain value as a list element is dropped, so only objects reach the
            // cards.
            case Event::value:
                return false;
        }
        return false;
    };
}

std::optional<std::vector<nlohmann::json>> historyItemsFromReply(nlohmann::json reply) {
    if (!reply.is_array()) {
        return std::nullopt;
    }
    // Moves the array out of the reply instead of copying every element.
    return std::move(reply.get_ref<nlohmann::json::array_t&>());
}

HistoryCardText historyCardText(const nlohmann::json& item) {
    const auto status = item.find("status");
    const auto shortText = [&item](const char* name) {
        return cutText(jsonMemberTextForm(item, name), kHistoryShortText);
    };
    const auto longText = [&item](const char* name) {
        return cutText(jsonMemberTextForm(item, name), kHistoryLongText);
    };
    return {
        QStringLiteral("№") + shortText("request_id"),
        shortText("created_at") + QStringLiteral(" · ") + shortText("source"),
        longText("problem"),
        longText("address"),
        status == item.end() || status->is_null()
            ? QStringLiteral("Отправлена")
            : cutText(jsonTextForm(*status), kHistoryShortText),
    };
}

nlohmann::json waitingHistoryItem(const OutboxEntry& entry) {
    // "—" stands where the server's number will be, since the request has not been sent.
    return {
        {"request_id", "—"},
        {"created_at", entry.queuedAt.toStdString()},
        {"source", "Windows"},
        {"problem", entry.texts.problem.toStdString()},
        {"address", entry.texts.address.toStdString()},
        {"status", "Ожидает отправки"},
    };
}

}  // namespace orvek
