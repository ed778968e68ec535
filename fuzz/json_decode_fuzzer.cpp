// The JSON of the server's replies (and of the files read through the same
// decoder).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "platform/json_decode.h"

namespace {

// The most containers around any value, counted without recursion: the
// reference parse below may nest as deep as the input allows.
int nestingDepth(const nlohmann::json& root) {
    int deepest = 0;
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (value->is_structured()) {
            for (const auto& child : *value) {
                pending.emplace_back(&child, depth + 1);
            }
        }
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<nlohmann::json> value = orvek::decodeJson(bytes);

    // The decoder refuses what the plain parser refuses, and beyond that only
    // what nests too deep.
    const nlohmann::json plain = nlohmann::json::parse(data, data + size, nullptr, false);
    FUZZ_CHECK(value.has_value() ==
               (!plain.is_discarded() && nestingDepth(plain) <= orvek::kMaxJsonDepth));
    if (!value) {
        return 0;
    }
    FUZZ_CHECK(*value == plain);

    // Printing what was decoded gives a document that decodes to the same.
    const std::string text = value->dump();
    const std::optional<nlohmann::json> again = orvek::decodeJson(QByteArray::fromStdString(text));
    FUZZ_CHECK(again && *again == *value);

    // Members as the replies' readers take them.
    for (const char* name : {"detail", "latest_push_id", "request_id", "status", "registered"}) {
        const QString member = orvek::jsonMemberText(*value, name);
        const auto it = value->is_object() ? value->find(name) : value->end();
        FUZZ_CHECK(member.isEmpty() || it != value->end());
        if (it != value->end() && it->is_string()) {
            FUZZ_CHECK(member.toStdString() == it->get_ref<const std::string&>());
        }
    }
    return 0;
}
