#include "history_items.h"

#include "json_decode.h"

namespace orvek {

std::optional<std::vector<nlohmann::json>> historyItemsFromReply(const nlohmann::json& reply) {
    if (!reply.is_array()) {
        return std::nullopt;
    }
    std::vector<nlohmann::json> items;
    for (const nlohmann::json& element : reply) {
        if (element.is_object()) {
            items.push_back(element);
        }
    }
    return items;
}

HistoryCardText historyCardText(const nlohmann::json& item) {
    const auto status = item.find("status");
    return {
        QStringLiteral("№") + jsonMemberTextForm(item, "request_id"),
        jsonMemberTextForm(item, "created_at") + QStringLiteral(" · ") +
            jsonMemberTextForm(item, "source"),
        jsonMemberTextForm(item, "problem"),
        jsonMemberTextForm(item, "address"),
        status == item.end() || status->is_null() ? QStringLiteral("Отправлена")
                                                  : jsonTextForm(*status),
    };
}

}  // namespace orvek
