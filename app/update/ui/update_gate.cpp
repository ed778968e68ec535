#include "update_gate.h"

#include <QWidget>

#include "centred_box.h"

namespace orvek {

QWidget* updateGate(QWidget* content) {
    QWidget* page = centredBox(content);
    page->setObjectName(QStringLiteral("updateGate"));
    return page;
}

}  // namespace orvek
