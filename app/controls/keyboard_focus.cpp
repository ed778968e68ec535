/*
 * Walks the window's focus chain from root around to root again, skipping widgets outside root,
 * and focuses the first one that takes Tab, is enabled and is shown.
 */
#include "controls/keyboard_focus.h"

#include <QWidget>

namespace orvek {

void focusFirstControl(QWidget* root) {
    for (QWidget* widget = root->nextInFocusChain(); widget != root;
         widget = widget->nextInFocusChain()) {
        if (root->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->isEnabled() && widget->isVisibleTo(root)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

}  // namespace orvek
