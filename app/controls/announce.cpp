/*
 * Sets the widget's accessible name and sends a name-change event; only a non-empty text also
 * raises an alert, which is what gets it read out.
 */
#include "controls/announce.h"

#include <QAccessible>
#include <QWidget>

namespace orvek {

void announce(QWidget* widget, const QString& text) {
    widget->setAccessibleName(text);
    QAccessibleEvent changed(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    if (!text.isEmpty()) {
        QAccessibleEvent alert(widget, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

}  // namespace orvek
