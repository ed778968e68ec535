#pragma once

class QWidget;
class QString;

namespace orvek {

// Tells assistive tools that widget now says text, so a screen reader reads
// a status or error out as it appears rather than when focus reaches it.
// An empty text only clears what the widget says.
void announce(QWidget* widget, const QString& text);

}  // namespace orvek
