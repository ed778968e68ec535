#pragma once

#include <QString>

namespace orvek {

// The string hash code of the runtime that older clients were built with,
// over UTF-16 code units: a one-at-a-time hash cut to 30 bits, never 0.
// Those clients ended their device identifiers with it, taken from the
// computer name.
quint32 legacyStringHash(const QString& text);

}  // namespace orvek
