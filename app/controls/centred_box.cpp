#include "controls/centred_box.h"

#include <QGridLayout>
#include <QScrollArea>

#include "controls/orvek_panel.h"
#include "controls/orvek_theme.h"

namespace orvek {
namespace {

constexpr int kMaxBoxWidth = 680;

}  // namespace

QWidget* centredBox(QWidget* content) {
    auto* box = new OrvekPanel(content, 36);
    box->setObjectName(QStringLiteral("centredBoxFrame"));
    box->setMaximumWidth(kMaxBoxWidth);

    // A scroll area keeps the box whole in a window lower than the box.
    auto* page = new QScrollArea;
    page->setObjectName(QStringLiteral("centredBox"));
    page->setFrameShape(QFrame::NoFrame);
    page->setWidgetResizable(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, OrvekTheme::background);
    page->setPalette(palette);
    page->setBackgroundRole(QPalette::Window);
    page->setAutoFillBackground(true);
    page->viewport()->setAutoFillBackground(false);

    auto* centre = new QWidget;
    auto* grid = new QGridLayout(centre);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->addWidget(box, 1, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(2, 1);
    // The box takes the width first, up to its limit; the sides share the rest.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 100);
    grid->setColumnStretch(2, 1);
    page->setWidget(centre);
    // After setWidget(), which turns filling on: the page paints the background.
    centre->setAutoFillBackground(false);
    return page;
}

}  // namespace orvek
