/*
 * Checks that centredBox wraps a widget in a panel named centredBoxFrame. At a wide size and at a
 * narrow size, the panel must stay within 680 pixels, lie inside the gate and be centred
 * horizontally to within one pixel. After the last resize, it must also be centred vertically.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include <memory>

#include "controls/centred_box.h"
#include "controls/orvek_panel.h"

namespace orvek {
namespace {

TEST(CentredBox, CentresOneBoxOfAtMost680Pixels) {
    auto* content =
        new QLabel(QStringLiteral("Проверяем обязательное обновление ORVEK Service..."));
    std::unique_ptr<QWidget> gate(centredBox(content));
    auto* box = gate->findChild<OrvekPanel*>(QStringLiteral("centredBoxFrame"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isAncestorOf(content));

    for (const QSize window : {QSize(1280, 720), QSize(520, 400)}) {
        gate->resize(window);
        gate->show();
        // Lets the layout apply the new size before the panel's position is measured.
        QCoreApplication::processEvents();
        const QRect shown(box->mapTo(gate.get(), QPoint(0, 0)), box->size());
        EXPECT_LE(shown.width(), 680) << window.width();
        EXPECT_TRUE(gate->rect().contains(shown)) << window.width();
        EXPECT_NEAR(shown.center().x(), gate->rect().center().x(), 1) << window.width();
    }
    EXPECT_NEAR(box->mapTo(gate.get(), box->rect().center()).y(), gate->rect().center().y(), 1);
}

}  // namespace
}  // namespace orvek
