#include "controls/plain_tool_tip.h"

#include <QTextDocument>
#include <QWidget>

namespace orvek {

void setPlainToolTip(QWidget& widget, const QString& text) {
    // Escaped, the text reads the same as rich text; assistive tools, which
    // would read the tool tip, get the text itself.
    widget.setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    widget.setAccessibleDescription(text);
}

}  // namespace orvek
