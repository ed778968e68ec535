/*
 * Writes an outbox entry as the JSON of request.json and reads it back. outboxEntryJson writes the
 * layout number, key, queue time, profile, texts and file list with members in a fixed order.
 * outboxEntryFromJson accepts only that layout with every member present and of the right type,
 * and gives no entry at all at the first fault.
 */
#include "requests/outbox_entry.h"

#include <QRegularExpression>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/json_decode.h"

namespace orvek {
namespace {

// A file with any other layout value is read as no entry.
constexpr int kLayout = 1;
// Far beyond any outbox's limit, and small enough that sums never overflow.
constexpr qint64 kLargestSize = qint64(1) << 48;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The member as text; none when it is missing or not a string.
std::optional<QString> textMember(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

bool isKey(const QString& key) {
    // Matches what toHex() gives for 16 bytes: 32 lower-case hex digits.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(key).hasMatch();
}

}  // namespace

qint64 OutboxEntry::fileBytes() const {
    qint64 total = 0;
    for (const File& file : files) {
        total += file.size;
    }
    return total;
}

QByteArray outboxEntryJson(const OutboxEntry& entry) {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const OutboxEntry::File& file : entry.files) {
        files.push_back({{"name", utf8(file.name)}, {"size", file.size}});
    }
    const nlohmann::ordered_json json = {
        {"layout", kLayout},
        {"idempotency_key", entry.idempotencyKey.toStdString()},
        {"queued_at", utf8(entry.queuedAt)},
        {"phone", utf8(entry.profile.phone)},
        {"first_name", utf8(entry.profile.firstName)},
        {"last_name", utf8(entry.profile.lastName)},
        {"company", utf8(entry.profile.company)},
        {"address", utf8(entry.texts.address)},
        {"service_place", utf8(entry.texts.place)},
        {"problem", utf8(entry.texts.problem)},
        {"files", files},
    };
    // Indent of one space; invalid UTF-8 in a text becomes U+FFFD instead of making dump throw.
    return QByteArray::fromStdString(
        json.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<OutboxEntry> outboxEntryFromJson(const QByteArray& bytes) {
    const std::optional<nlohmann::json> value = decodeJson(bytes);
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    const nlohmann::json& json = *value;
    const auto layout = json.find("layout");
    // Compared as JSON, so the string "1" is not layout 1.
    if (layout == json.end() || *layout != kLayout) {
        return std::nullopt;
    }
    const auto key = textMember(json, "idempotency_key");
    const auto queuedAt = textMember(json, "queued_at");
    const auto phone = textMember(json, "phone");
    const auto firstName = textMember(json, "first_name");
    const auto lastName = textMember(json, "last_name");
    const auto company = textMember(json, "company");
    const auto address = textMember(json, "address");
    const auto place = textMember(json, "service_place");
    const auto problem = textMember(json, "problem");
    const auto files = json.find("files");
    if (!key || !isKey(*key) || !queuedAt || !phone || !firstName || !lastName || !company ||
        !address || !place || !problem || files == json.end() || !files->is_array()) {
        return std::nullopt;
    }
    // toLatin1 loses nothing here, because the key has just been matched as hex digits.
    OutboxEntry entry{key->toLatin1(),
                      *queuedAt,
                      {*phone, *firstName, *lastName, *company},
                      {*address, *place, *problem},
                      {}};
    for (const nlohmann::json& file : *files) {
        if (!file.is_object()) {
            return std::nullopt;
        }
        const auto name = textMember(file, "name");
        const auto size = file.find("size");
        // A whole number not below 0 is read as unsigned.
        if (!name || name->isEmpty() || size == file.end() || !size->is_number_unsigned() ||
            size->get<std::uint64_t>() > static_cast<std::uint64_t>(kLargestSize)) {
            return std::nullopt;
        }
        // Fits in qint64, because it was checked against 2^48 just above.
        entry.files.push_back({*name, size->get<qint64>()});
    }
    return entry;
}

}  // namespace orvek
