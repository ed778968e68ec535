// The user's preference file: the client reads whatever it holds at start.

#include <cstddef>
#include <cstdint>

#include "file_preference_store.h"
#include "fuzz_check.h"

using orvek::FilePreferenceStore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<nlohmann::ordered_json> values = FilePreferenceStore::parseValues(bytes);
    if (!values) {
        return 0;
    }
    FUZZ_CHECK(values->is_object());

    // Every value survives a rewrite, in its place: what a write puts in the
    // file reads back the same, and prints the same again.
    const std::string text = FilePreferenceStore::formatValues(*values);
    const std::optional<nlohmann::ordered_json> again =
        FilePreferenceStore::parseValues(QByteArray::fromStdString(text));
    FUZZ_CHECK(again && *again == *values);
    FUZZ_CHECK(FilePreferenceStore::formatValues(*again) == text);
    return 0;
}
