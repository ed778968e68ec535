// The reverse lookup's reply from OpenStreetMap Nominatim: any bytes.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz_check.h"
#include "platform/json_decode.h"
#include "requests/nominatim_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<nlohmann::json> value = orvek::decodeJson(bytes);
    const bool isObject = value && value->is_object();

    std::optional<QString> name;
    try {
        name = orvek::nominatimDisplayName(bytes);
        FUZZ_CHECK(isObject);
    } catch (const orvek::NominatimReplyUnreadable&) {
        FUZZ_CHECK(!isObject);
        return 0;
    }

    // An address is never blank and never framed by white space.
    if (name) {
        FUZZ_CHECK(!name->isEmpty());
        FUZZ_CHECK(*name == name->trimmed());
    }
    // A text name is the address, trimmed; anything structured is none.
    const auto it = value->find("display_name");
    if (it == value->end() || it->is_null() || it->is_structured()) {
        FUZZ_CHECK(!name);
    } else if (it->is_string()) {
        const QString text = QString::fromStdString(it->get_ref<const std::string&>()).trimmed();
        FUZZ_CHECK(text.isEmpty() ? !name : name == text);
    }
    return 0;
}
