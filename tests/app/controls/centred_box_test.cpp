#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include <memory>

#include "markup_probe.h"
#include "orvek_panel.h"
#include "required_update_gate.h"
#include "update_gate.h"

namespace orvek {
namespace {

TEST(UpdateGate, CentresOneBoxOfAtMost680Pixels) {
    auto* content =
        new QLabel(QStringLiteral("Проверяем обязательное обновление ORVEK Service..."));
    std::unique_ptr<QWidget> gate(updateGate(content));
    auto* box = gate->findChild<OrvekPanel*>(QStringLiteral("centredBoxFrame"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isAncestorOf(content));

    for (const QSize window : {QSize(1280, 720), QSize(520, 400)}) {
        gate->resize(window);
        gate->show();
        QCoreApplication::processEvents();
        const QRect shown(box->mapTo(gate.get(), QPoint(0, 0)), box->size());
        EXPECT_LE(shown.width(), 680) << window.width();
        EXPECT_TRUE(gate->rect().contains(shown)) << window.width();
        EXPECT_NEAR(shown.center().x(), gate->rect().center().x(), 1) << window.width();
    }
    EXPECT_NEAR(box->mapTo(gate.get(), box->rect().center()).y(), gate->rect().center().y(), 1);
}

TEST(RequiredUpdateGate, NamesBothVersionsAndWhyTheWorkScreensAreClosed) {
    const struct {
        RequiredWindowsUpdate update;
        const char* versions;
    } rows[] = {
        {{QStringLiteral("1.0.30"), 31},
         "Установлена версия 1.0.28 (29). Доступна версия 1.0.30 (31)."},
        // A version text is shown as it is, placeholders and all.
        {{QStringLiteral("2.0 %1 %4"), 40},
         "Установлена версия 1.0.28 (29). Доступна версия 2.0 %1 %4 (40)."},
    };
    for (const auto& row : rows) {
        std::unique_ptr<QWidget> gate(buildRequiredUpdateGate(row.update));
        auto* title = gate->findChild<QLabel*>(QStringLiteral("requiredUpdateTitle"));
        auto* text = gate->findChild<QLabel*>(QStringLiteral("requiredUpdateText"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Требуется обновление ORVEK Service"));
        EXPECT_EQ(text->text(),
                  QString::fromUtf8(row.versions) +
                      QStringLiteral("\n\nДо обновления рабочие разделы недоступны. ORVEK "
                                     "самостоятельно скачает, проверит и установит новую версию "
                                     "— браузер не откроется."));
    }
}

TEST(RequiredUpdateGate, ShowsAVersionTextWithMarkupAsItStands) {
    const test::MarkupProbe probe;
    std::unique_ptr<QWidget> gate(buildRequiredUpdateGate({probe.text(), 31}));
    gate->resize(1280, 720);
    gate->show();
    auto* text = gate->findChild<QLabel*>(QStringLiteral("requiredUpdateText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(probe.text()));
    EXPECT_EQ(test::spokenText(text).toStdString(), text->text().toStdString());
    EXPECT_FALSE(test::MarkupProbe::imageDrawnOn(*gate));
}

}  // namespace
}  // namespace orvek
