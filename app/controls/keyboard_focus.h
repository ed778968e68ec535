#pragma once

class QWidget;

namespace orvek {

// Gives the keyboard focus to the first control below root, in the order Tab
// follows, that takes the focus; nothing when none does. A screen that has
// just appeared starts there, so a keyboard or screen-reader user need not
// walk from the top of the window to reach it.
void focusFirstControl(QWidget* root);

}  // namespace orvek
