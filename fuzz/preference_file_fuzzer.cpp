// The user's preference file: the client reads whatever it holds at start.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/preference_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<nlohmann::ordered_json> values = orvek::parsePreferenceValues(bytes);
    if (!values) {
        return 0;
    }
    FUZZ_CHECK(values->is_object());

    // Every value survives a rewrite, in its place: what a write puts in the
    // file reads back the same, and prints the same again.
    const std::string text = orvek::formatPreferenceValues(*values);
    const std::optional<nlohmann::ordered_json> again =
        orvek::parsePreferenceValues(QByteArray::fromStdString(text));
    FUZZ_CHECK(again && *again == *values);
    FUZZ_CHECK(orvek::formatPreferenceValues(*again) == text);
    return 0;
}
