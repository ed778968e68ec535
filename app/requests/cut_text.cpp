/*
 * Cuts a text to at most length UTF-16 units, the ellipsis included.
 */
#include "requests/cut_text.h"

namespace orvek {

QString cutText(const QString& text, qsizetype length) {
    if (text.size() <= length) {
        return text;
    }
    // The ellipsis takes one unit: length 5 keeps 4 units and adds "…".
    qsizetype kept = length - 1;
    // Never half a character.
    if (kept > 0 && text.at(kept - 1).isHighSurrogate()) {
        --kept;
    }
    return text.left(kept) + QChar(0x2026);
}

}  // namespace orvek
