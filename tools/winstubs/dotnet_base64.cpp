/*
 * Decodes base64 as strictly as .NET does: white space is removed, then a length that is not a
 * multiple of four, or any bad character, gives nullopt.
 */
#include "dotnet_base64.h"

namespace orvek::winstubs {

std::optional<QByteArray> fromBase64String(QByteArray text) {
    text.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}

}  // namespace orvek::winstubs
