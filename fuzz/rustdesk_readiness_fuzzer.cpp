// The readiness file that the company's setup leaves for the client, and the
// free text the RustDesk agent prints for --get-id.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/json_decode.h"
#include "remote/rustdesk_readiness.h"

namespace {

// The seeds are written for this server.
const QString kRustDeskHost = QStringLiteral("rustdesk.orvek.kz");

// 6 to 12 ASCII digits, not zeros only.
bool isRustDeskId(const QString& id) {
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    return id.size() >= 6 && id.size() <= 12 && std::all_of(id.cbegin(), id.cend(), digit) &&
           std::any_of(id.cbegin(), id.cend(), [](QChar c) { return c != u'0'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const std::optional<nlohmann::json> value = orvek::decodeJson(bytes)) {
        const std::optional<QString> problem =
            orvek::rustDeskConfigurationProblem(*value, kRustDeskHost);
        const std::optional<QString> id = orvek::managedRustDeskId(*value, kRustDeskHost);
        FUZZ_CHECK(value->is_object() || problem);
        // An ID is trusted only from a complete setup.
        FUZZ_CHECK(!id || (!problem && isRustDeskId(*id)));
    }

    const QString text = QString::fromUtf8(bytes);
    if (const std::optional<QString> id = orvek::parseRegisteredRustDeskId(text)) {
        FUZZ_CHECK(isRustDeskId(*id) && text.contains(*id));
    }
    return 0;
}
