#pragma once

#include <QString>

namespace orvek {

// text whole when it has at most length characters (UTF-16 code units),
// otherwise its start and "…", length in all. A server or a lookup may send
// a text of megabytes; a line that lays it out would hold the window still.
QString cutText(const QString& text, qsizetype length);

}  // namespace orvek
