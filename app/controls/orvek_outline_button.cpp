/*
 * Fixes OrvekButton to the outlined fill; all drawing, sizing and the action rule come from the
 * base class.
 */
#include "controls/orvek_outline_button.h"

namespace orvek {

OrvekOutlineButton::OrvekOutlineButton(const QString& label, const QString& iconName, Action action,
                                       QWidget* parent)
    : OrvekButton(Fill::outlined, label, iconName, std::move(action), parent) {
}

}  // namespace orvek
