// The request history reply, from its bytes to the texts of its cards.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/json_decode.h"
#include "requests/history_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The same bytes are decoded twice: with historyItemsKeep as the page decodes them, and whole
    // as the reference that items is checked against.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Decoded as the page decodes it, and whole for comparison.
    std::optional<nlohmann::json> kept = orvek::decodeJson(bytes, orvek::historyItemsKeep());
    // When the filtered decode fails, there are no items.
    const auto items = kept ? orvek::historyItemsFromReply(std::move(*kept))
                            : std::optional<std::vector<nlohmann::json>>();
    const std::optional<nlohmann::json> reply = orvek::decodeJson(bytes);
    // A list is read, anything else refused; its first objects are kept in
    // order.
    FUZZ_CHECK(items.has_value() == (reply && reply->is_array()));
    if (!items) {
        return 0;
    }
    // next counts the objects seen so far, up to kMaxHistoryItems. Each one must match items at
    // that index. For example, [1, {a}, "x", {b}] must give exactly [{a}, {b}].
    std::size_t next = 0;
    for (const nlohmann::json& element : *reply) {
        // Values that are not objects are skipped. Once the cap is reached, later objects are
        // ignored.
        if (element.is_object() && next < orvek::kMaxHistoryItems) {
            FUZZ_CHECK(next < items->size() && (*items)[next] == element);
            ++next;
        }
    }
    // Rules out items beyond the counted objects.
    FUZZ_CHECK(next == items->size());

    for (const nlohmann::json& item : *items) {
        // Every card must have a number starting with "№", a problem and status within their
        // length caps, and meta containing the " · " separator.
        const orvek::HistoryCardText text = orvek::historyCardText(item);
        FUZZ_CHECK(text.number.startsWith(QStringLiteral("№")));
        FUZZ_CHECK(text.problem.size() <= orvek::kHistoryLongText &&
                   text.status.size() <= orvek::kHistoryShortText);
        FUZZ_CHECK(text.meta.contains(QStringLiteral(" · ")));
        const auto status = item.find("status");
        // A missing or null status shows the default text.
        if (status == item.end() || status->is_null()) {
            FUZZ_CHECK(text.status == QStringLiteral("Отправлена"));
        } else if (status->is_string() &&
                   QString::fromStdString(status->get_ref<const std::string&>()).size() <=
                       orvek::kHistoryShortText) {
            // A string status within the short cap is shown unchanged. A longer or non-string
            // status is only held to the length cap.
            FUZZ_CHECK(text.status.toStdString() == status->get_ref<const std::string&>());
        }
    }
    return 0;
}
