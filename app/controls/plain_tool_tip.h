#pragma once

#include <QString>

class QWidget;

namespace orvek {

// Gives widget a tool tip that shows text exactly as written. Qt takes a tool
// tip that looks like markup for rich text, and names from outside (files,
// Windows) may look so.
void setPlainToolTip(QWidget& widget, const QString& text);

}  // namespace orvek
