#pragma once

#include <QWidget>

namespace orvek::test {

// True when widget, or a parent of it up to within, was hidden on purpose
// (a removed row waiting for its deletion). Widgets just added to a shown
// parent are hidden until their first turn, but not on purpose.
inline bool hiddenOnPurpose(const QWidget* widget, const QWidget* within) {
    for (; widget != nullptr && widget != within; widget = widget->parentWidget()) {
        if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            return true;
        }
    }
    return false;
}

}  // namespace orvek::test
