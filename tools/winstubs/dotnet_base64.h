#pragma once

#include <QByteArray>
#include <optional>

namespace orvek::winstubs {

// [Convert]::FromBase64String: white space is skipped, the rest must be
// whole groups of four standard base64 characters. nullopt where .NET
// throws.
std::optional<QByteArray> fromBase64String(QByteArray text);

}  // namespace orvek::winstubs
