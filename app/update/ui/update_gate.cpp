/*
 * Wraps any update notice in the centred framed box and names the page "updateGate".
 */
#include "update/ui/update_gate.h"

#include <QWidget>

#include "controls/centred_box.h"

namespace orvek {

QWidget* updateGate(QWidget* content) {
    QWidget* page = centredBox(content);
    page->setObjectName(QStringLiteral("updateGate"));
    return page;
}

}  // namespace orvek
