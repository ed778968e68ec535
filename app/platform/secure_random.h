#pragma once

#include <QByteArray>

namespace orvek {

// Bytes from the operating system's cryptographically secure random source,
// for identifiers and secrets that must not be guessable.
QByteArray secureRandomBytes(qsizetype count);

}  // namespace orvek
