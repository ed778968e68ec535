#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace orvek::host {

// The text of UTF-8 bytes; nothing when they are not valid UTF-8.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes);

}  // namespace orvek::host
