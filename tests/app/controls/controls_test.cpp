/*
 * Tests the shared controls one behaviour at a time: when each button kind is enabled, how the
 * busy state works, and how a long label is cut. It also checks that message controls show markup
 * as literal text, which icon names exist, how icon pixmaps are reused, and which built-in
 * pictures load. Each test builds its control directly and checks it through public accessors such
 * as visibleLabel, isEnabled, text and cacheKey.
 */
#include <gtest/gtest.h>
#include <QTest>

#include "assets/asset_pixmap.h"
#include "assets/material_icons.h"
#include "controls/notice_box.h"
#include "controls/orvek_outline_button.h"
#include "controls/orvek_primary_button.h"
#include "controls/orvek_theme.h"
#include "controls/progress_notice.h"
#include "controls/status_box.h"
#include "markup_probe.h"

namespace orvek {
namespace {

TEST(OrvekPrimaryButton, RunsItsActionOnlyWhenNotBusy) {
    int runs = 0;
    OrvekPrimaryButton button(QStringLiteral("Сохранить профиль"), QStringLiteral("save"),
                              [&runs] { ++runs; });
    button.resize(260, 52);
    button.show();

    // One click runs the action exactly once, which the busy checks below build on.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    button.setBusy(true);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.visibleLabel(), QStringLiteral("Подождите..."));
    // Both a real mouse click and a programmatic click() must be ignored while busy, so the count
    // stays at 1.
    QTest::mouseClick(&button, Qt::LeftButton);
    button.click();
    EXPECT_EQ(runs, 1);

    button.setBusy(false);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.visibleLabel(), QStringLiteral("Сохранить профиль"));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
}

TEST(OrvekPrimaryButton, IsEnabledExactlyWhenItHasAnAction) {
    OrvekPrimaryButton button(QStringLiteral("Отправить"), QStringLiteral("send"));
    // A button built without an action starts disabled, and setAction with an empty function
    // disables it again.
    EXPECT_FALSE(button.isEnabled());
    button.setAction([] {});
    EXPECT_TRUE(button.isEnabled());
    button.setAction({});
    EXPECT_FALSE(button.isEnabled());
}

TEST(OrvekOutlineButton, WithoutActionIsDisabledAndIgnoresClicks) {
    OrvekOutlineButton button(QStringLiteral("Добавить файлы"),
                              QStringLiteral("add_photo_alternate"));
    button.show();
    EXPECT_FALSE(button.isEnabled());
    int runs = 0;
    button.setAction([&runs] { ++runs; });
    EXPECT_TRUE(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

TEST(OrvekOutlineButton, CutsALongLabelWithAnEllipsis) {
    const QString longLabel =
        QStringLiteral("Открыть модуль удалённой помощи вручную на этом компьютере");
    OrvekOutlineButton button(longLabel, QStringLiteral("open_in_new"), [] {});
    // At 200 pixels the label cannot fit, so visibleLabel becomes a prefix plus U+2026 while
    // text() keeps the whole label.
    button.resize(200, 52);
    const QString shown = button.visibleLabel();
    EXPECT_NE(shown, longLabel);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // chopped(1) drops the ellipsis, so what remains must be the exact start of the full label.
    EXPECT_TRUE(longLabel.startsWith(shown.chopped(1)));
    EXPECT_EQ(button.text(), longLabel);

    // Given the room it asks for, nothing is cut.
    button.resize(button.sizeHint());
    EXPECT_EQ(button.visibleLabel(), longLabel);
}

TEST(MessageControls, ShowMarkupFromServersAndCustomersAsItStands) {
    // Each probed text begins with an img tag. The loop checks that the label keeps it as
    // characters and that the probe finds no image drawn on the control.
    const test::MarkupProbe probe;
    // A server's detail reaches the status box after it was made.
    StatusBox status(QString(), true);
    status.setStatus(probe.text(QStringLiteral(" Регистрация отклонена")), false);
    NoticeBox notice(QStringLiteral("info_outline"), probe.text(),
                     probe.text(QStringLiteral("<i>ИП Касымов</i>")));
    ProgressNotice progress(probe.text());
    // Pairs each control with the object name of the label inside it, so one loop checks all four
    // labels; the notice appears twice, once for its title and once for its message.
    const struct {
        QWidget* control;
        const char* label;
    } shown[] = {
        {&status, "statusMessage"},
        {&notice, "noticeTitle"},
        {&notice, "noticeMessage"},
        {&progress, "progressText"},
    };
    for (const auto& row : shown) {
        SCOPED_TRACE(row.label);
        row.control->resize(520, 240);
        row.control->show();
        auto* label = row.control->findChild<QLabel*>(QString::fromLatin1(row.label));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("<img src=")));
        EXPECT_EQ(test::spokenText(label).toStdString(), label->text().toStdString());
        EXPECT_FALSE(test::MarkupProbe::imageDrawnOn(*row.control));
    }
    // message() must return the text exactly as setStatus received it.
    EXPECT_EQ(status.message(), probe.text(QStringLiteral(" Регистрация отклонена")));
}

TEST(MaterialIcons, KnowsTheIconsTheScreensUseAndNotOtherWords) {
    for (const char* name : {"person_outline", "construction",   "screen_share",
                             "info_outline",   "history",        "system_update_alt",
                             "security",       "refresh",        "person",
                             "badge",          "business",       "phone",
                             "save",           "account_circle", "warning_amber",
                             "open_in_new",    "mail_outline",   "language",
                             "place",          "call",           "map"}) {
        EXPECT_TRUE(MaterialIcons::has(QString::fromLatin1(name))) << name;
    }
    // A near miss of a known name and an empty name must both be rejected.
    EXPECT_FALSE(MaterialIcons::has(QStringLiteral("person_outlined")));
    EXPECT_FALSE(MaterialIcons::has(QString()));
}

// Qt keeps the scaled copies of an icon under its pixmap's identity: a page
// built anew on every visit must get the same pixmap, or they pile up.
TEST(MaterialIcons, TheSameIconIsDrawnOnceAndEveryVariantApart) {
    const auto draw = [](const char* name, int size, const QColor& color, qreal ratio) {
        return MaterialIcons::pixmap(QString::fromLatin1(name), size, color, ratio);
    };
    // At device ratio 2.0 a size-26 icon is 52 by 52 device pixels, and asking again with the same
    // arguments must return the same cacheKey.
    const QPixmap refresh = draw("refresh", 26, OrvekTheme::text, 2.0);
    EXPECT_EQ(draw("refresh", 26, OrvekTheme::text, 2.0).cacheKey(), refresh.cacheKey());
    EXPECT_EQ(refresh.size(), QSize(52, 52));
    // Each variant differs from the reference in exactly one of name, size, colour or ratio, and
    // each must get its own cacheKey.
    for (const QPixmap& other :
         {draw("history", 26, OrvekTheme::text, 2.0), draw("refresh", 24, OrvekTheme::text, 2.0),
          draw("refresh", 26, OrvekTheme::accent, 2.0), draw("refresh", 26, OrvekTheme::text, 1.0)}) {
        EXPECT_NE(other.cacheKey(), refresh.cacheKey());
    }
}

TEST(AssetPixmap, EveryPictureTheScreensNameIsBuiltIn) {
    for (const char* path : {"assets/brand/orvek_logo.png", "assets/services/computers.jpg",
                             "assets/services/repair.jpg", "assets/services/networks.jpg",
                             "assets/services/cartridges.jpg", "assets/services/cctv.jpg"}) {
        EXPECT_FALSE(assetPixmap(QString::fromLatin1(path)).isNull()) << path;
    }
    // An unknown path gives a null pixmap rather than an error.
    EXPECT_TRUE(assetPixmap(QStringLiteral("assets/services/missing.jpg")).isNull());
}

}  // namespace
}  // namespace orvek
