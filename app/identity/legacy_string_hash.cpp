/*
 * Recomputes the older clients' hash: mixing per UTF-16 unit, a final mix, a 30-bit mask, and 0
 * mapped to 1.
 */
#include "identity/legacy_string_hash.h"

namespace orvek {

quint32 legacyStringHash(const QString& text) {
    quint32 hash = 0;
    for (const QChar unit : text) {
        hash += unit.unicode();
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    hash &= (1u << 30) - 1;
    // Empty text stays 0 through every step, so it returns 1.
    return hash == 0 ? 1 : hash;
}

}  // namespace orvek
